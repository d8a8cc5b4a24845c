#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The OA pages of the development server. Pages call the client back through the web channel object
// "interface": zelk_sms(first, second, command).
namespace devoa::pages {

struct Person {
    QString uid;
    QString name;
    QString department;
};

QString htmlEscaped(const QString& text);

// Choose members to add to (or remove from) a group; sends ADD_GROUPUSER_LIST or DEL_GROUPUSER_LIST with
// the chosen ids as "12,34," and their names joined by "、".
QByteArray groupMembers(const QString& room, const QString& roomName, bool remove,
                        const QList<Person>& people);
// A small portal page for the signed-in user.
QByteArray home(const QString& userName);
QByteArray expired();

}  // namespace devoa::pages
