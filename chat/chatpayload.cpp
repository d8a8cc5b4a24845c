/*
 * Assembles the JSON text of outgoing messages by concatenation and rewrites received one-to-one
 * bodies by parsing them. Both builders look the message type up in one table, let a shared helper
 * write the type and data, and then append their own fields in a fixed order. A type that a form
 * does not carry gives a null string, so callers have to test for empty before sending.
 */
#include "chat/chatpayload.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace chatpayload {
namespace {

struct TypeForm {
    const char* name;
    bool quotedData;
};

// The form of each message type, or nullptr when the type has none.
const TypeForm* typeForm(int msgType) {
    // The message type is the index into this table, so its order has to follow the MessageType
    // values: 3 (Voice) picks "voice". A new type needs its entry at the matching position.
    static const TypeForm forms[] = {
        {"text", true},   {"file", false},   {"img", false},
        {"voice", false}, {"shaking", true}, {"groupgeneral", true},
    };
    if (msgType < 0 || msgType >= int(sizeof(forms) / sizeof(forms[0]))) {
        return nullptr;
    }
    return &forms[msgType];
}

// {"type":"<type>","data":<data>  — up to and including the data value.
QString typeAndData(const TypeForm& form, const QString& data) {
    QString text = QStringLiteral("{\"type\":\"") + QLatin1String(form.name) + QStringLiteral("\",\"data\":");
    // Text with the data hi becomes "data":"hi", while picture data is inserted bare and therefore
    // has to be a complete JSON value itself, such as an object.
    if (form.quotedData) {
        text += QLatin1Char('"') + data + QLatin1Char('"');
    } else {
        text += data;
    }
    return text;
}

}  // namespace

quint32 currentSendTime() {
    return quint32(QDateTime::currentSecsSinceEpoch());
}

QString singleChatBody(int msgType, const QString& data, const QString& name, const QString& uuid,
                       quint32 sendTime) {
    const TypeForm* form = typeForm(msgType);
    if (form == nullptr || msgType == GroupGeneral) {
        return QString();
    }
    return typeAndData(*form, data) + QStringLiteral(",\"send_time\":\"") + QString::number(sendTime) +
           QStringLiteral("\",\"name\":\"") + name + QStringLiteral("\",\"uuid\":\"") + uuid +
           QStringLiteral("\"}");
}

QString groupBody(int msgType, const QString& data, const QString& name, const QString& uuid,
                  const QString& groupName, quint32 sendTime) {
    const TypeForm* form = typeForm(msgType);
    if (form == nullptr || msgType == Shaking) {
        return QString();
    }
    const QString namePiece = QStringLiteral("\"name\":\"") + name + QLatin1Char('"');
    const QString uuidPiece = QStringLiteral("\"uuid\":\"") + uuid + QLatin1Char('"');
    // Pictures carry the name before the id; every other room form the id first.
    const QString middle =
        msgType == Img ? namePiece + QLatin1Char(',') + uuidPiece : uuidPiece + QLatin1Char(',') + namePiece;
    return typeAndData(*form, data) + QStringLiteral(",\"send_time\":\"") + QString::number(sendTime) +
           QStringLiteral("\",") + middle + QStringLiteral(",\"groupname\":\"") + groupName +
           QStringLiteral("\"}");
}

QString receipt(const QString& uuid) {
    return QStringLiteral("callbackmsg/") + uuid;
}

QString receivedSingleChatBody(const QString& body, quint32 now) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        return body;
    }
    if (document.isObject()) {
        QJsonObject object = document.object();
        if (object.contains(QStringLiteral("send_time"))) {
            // Widened before the addition, so a time of 4294967295 becomes 4294967296 instead of
            // wrapping to 0. It is stored as a string, the form the builders above write.
            object.insert(QStringLiteral("send_time"), QString::number(quint64(now) + 1));
            // object() returned a copy, so the change reaches the document only by setting it
            // back.
            document.setObject(object);
        }
    }
    // Arrays and objects without "send_time" are re-serialised too. QJsonObject orders its keys by
    // name, so the sender's field order is not kept.
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

QString addedNotice(const QString& actingName, const QString& addedNames) {
    return actingName + QStringLiteral("邀请") + addedNames + QStringLiteral("加入了本群");
}

QString removedNotice(const QString& actingName, const QString& removedNames) {
    return actingName + QStringLiteral("将") + removedNames + QStringLiteral("移出了本群");
}

}  // namespace chatpayload
