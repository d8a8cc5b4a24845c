// The one-to-one receive path with whatever a server or peer may send: any sender address and any body
// bytes (invalid UTF-8, NULs, deep JSON) reach the front end's signal or are dropped, never a fault.
#include <gloox/jid.h>
#include <gloox/message.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <string>

#include "chat/singlechat.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    qputenv("BRIMLO_CONFERENCE_HOST", "conference.127.0.0.1");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static SingleChat* chat = SingleChat::getInstance();
    const size_t fromLength = qMin(size_t(data[0] % 48), size - 1);
    const std::string from(reinterpret_cast<const char*>(data + 1), fromLength);
    const std::string body(reinterpret_cast<const char*>(data + 1 + fromLength), size - 1 - fromLength);

    QSignalSpy delivered(chat, &SingleChat::getSingleMsg);
    gloox::Message incoming(gloox::Message::Chat, gloox::JID("7pq1@127.0.0.1/PC1"), body);
    incoming.setFrom(gloox::JID(from));
    chat->handleMessage(incoming, nullptr);
    QCoreApplication::processEvents();
    if (delivered.count() > 1) {
        __builtin_trap();
    }
    // A delivered JSON object carries the receiver's time, never the sender's.
    if (delivered.count() == 1) {
        const QString text = delivered.first().at(0).toString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject() &&
            document.object().contains(QStringLiteral("send_time")) &&
            !document.object().value(QStringLiteral("send_time")).isString()) {
            __builtin_trap();
        }
    }
    return 0;
}
