/*
 * Composes and splits the textual names and addresses of users and rooms by plain string work. No
 * part is checked, so an empty id or prefix passes straight into the result.
 */
#include "chat/accountnames.h"

namespace accountnames {
namespace {
const QString separator = QStringLiteral("pq");
}

bool isUserAccount(const QString& accountName) {
    return accountName.contains(separator);
}

int senderId(const QString& accountName) {
    const QStringList parts = accountName.split(separator, Qt::KeepEmptyParts);
    return parts.size() < 2 ? 0 : parts.at(1).toInt();
}

QString organisationPrefix(const QString& accountName) {
    const int at = accountName.indexOf(separator);
    return at < 0 ? accountName : accountName.left(at);
}

QStringList memberIds(const QString& list, MemberList use) {
    QString text = list;
    if (use == MemberList::Changing && !text.contains(QLatin1Char(','))) {
        text += QLatin1Char(',');
    }
    QStringList ids = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // The closing comma leaves an empty last element, which is dropped here: "12,34," splits into
    // 12, 34 and "" and yields 12 and 34. A lone "12" yields 12 when changing and nothing when
    // creating.
    ids.removeLast();
    return ids;
}

QString memberNick(const QString& prefix, const QString& userId) {
    return prefix + separator + userId;
}

QString memberJid(const QString& prefix, const QString& userId, const QString& xmppDomain) {
    return memberNick(prefix, userId) + QLatin1Char('@') + xmppDomain;
}

QString roomJid(const QString& roomName, const QString& conferenceHost) {
    return roomName + QLatin1Char('@') + conferenceHost;
}

}  // namespace accountnames
