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
// A small portal page for the signed-in user: the notices (links), one of them in a new window.
QByteArray home(const QString& userName);
// Notice 1, 2 or 3 with a link to its attachment; empty for any other id.
QByteArray noticePage(int id);
// The attachment of a notice and its file name; empty for an unknown id.
QByteArray attachment(int id);
QString attachmentName(int id);
QByteArray expired();

}  // namespace devoa::pages
