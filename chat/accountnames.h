#pragma once

#include <QString>
#include <QStringList>

// Account names are organisation id + "pq" + numeric user id (2pq57); room names never contain "pq".
namespace accountnames {

bool isUserAccount(const QString& accountName);
// The user id after the first "pq"; 0 when that part is not a number.
int senderId(const QString& accountName);
// The account name up to its first "pq"; the whole name when it has none.
QString organisationPrefix(const QString& accountName);

enum class MemberList { Creating, Changing };
// The ids of a front-end member list ("12,34,"): every comma-separated element but the last.
// When changing members, a single id without a comma counts as one member.
QStringList memberIds(const QString& list, MemberList use);

QString memberNick(const QString& prefix, const QString& userId);
QString memberJid(const QString& prefix, const QString& userId, const QString& xmppDomain);
QString roomJid(const QString& roomName, const QString& conferenceHost);

}  // namespace accountnames
