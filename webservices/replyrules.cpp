/*
 * Turns JSON reply bodies into verdicts and works out retry pauses. The functions share no state
 * and parse their input afresh, so they can be called in any order. Bad input is reported through
 * the return value: false, a kind, or a text.
 */
#include "webservices/replyrules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <limits>

namespace replyrules {

bool logoutConfirmed(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    const QJsonObject object = document.object();
    // toBool(false) converts nothing: 1 or the string "true" counts as false.
    return object.contains(QStringLiteral("flag")) && object.value(QStringLiteral("flag")).toBool(false);
}

VersionReply readVersionReply(const QByteArray& body) {
    VersionReply reply;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError) {
        return reply;
    }
    // The kind rises step by step from its default Unreadable, so each early return carries the
    // right one. "[]" stops here, while {"object":null} still reaches Found, with both strings
    // empty.
    reply.kind = VersionReply::Unanswered;
    if (!document.isObject() || !document.object().contains(QStringLiteral("object"))) {
        return reply;
    }
    const QJsonObject object = document.object().value(QStringLiteral("object")).toObject();
    reply.kind = VersionReply::Found;
    reply.softVersionPCNO = object.value(QStringLiteral("softVersionPCNO")).toString();
    reply.pcfilePath = object.value(QStringLiteral("pcfilePath")).toString();
    return reply;
}

QString messagePostProblem(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return QStringLiteral("error: ") + error.errorString();
    }
    if (!document.isObject()) {
        return QStringLiteral("error, shoud json object");
    }
    const QJsonObject object = document.object();
    // A missing "flag" passes as fine here, unlike in logoutConfirmed().
    if (object.contains(QStringLiteral("flag")) && !object.value(QStringLiteral("flag")).toBool(false)) {
        return QStringLiteral("TODO上传出错 error, shoud json object");
    }
    return QString();
}

// With a first delay of 1000, repetition 3 gives 1000 << 3 = 8000. A first delay of 40000 at
// repetition 16 would be 2621440000 and is cut to INT_MAX.
int conversationRetryDelayMs(int repetition, int firstDelayMs) {
    // Doubled in 64 bits and saturated, so no first delay can overflow.
    const qint64 delay = qint64(qMax(0, firstDelayMs)) << qBound(0, repetition, 16);
    return int(qMin<qint64>(delay, std::numeric_limits<int>::max()));
}

}  // namespace replyrules
