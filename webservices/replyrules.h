#pragma once

#include <QByteArray>
#include <QString>

// How the OA services' JSON replies are read.
namespace replyrules {

// A logout is confirmed only by a JSON object whose "flag" is the literal true.
bool logoutConfirmed(const QByteArray& body);

// The version service's reply.
struct VersionReply {
    enum Kind { Unreadable, Unanswered, Found };
    Kind kind = Unreadable;   // Unreadable: not JSON; Unanswered: JSON without "object" or not an object
    QString softVersionPCNO;  // empty when absent or not a string
    QString pcfilePath;       // empty when absent or not a string
};
VersionReply readVersionReply(const QByteArray& body);

// The diagnostic line for a message-post reply, empty when it looks fine. Only ever logged.
QString messagePostProblem(const QByteArray& body);

// Pause before the given repetition (0 for the first) of a conversation-list request: doubling from first,
// at most 16 doublings, never negative, at most INT_MAX.
int conversationRetryDelayMs(int repetition, int firstDelayMs);

}  // namespace replyrules
