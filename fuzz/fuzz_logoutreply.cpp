// The logout reply: only an object whose "flag" is the literal true confirms a logout.
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz/fuzzsupport.h"
#include "webservices/replyrules.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = fuzzsupport::bytes(data, size);
    if (replyrules::logoutConfirmed(body)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError ||
            !document.object().value(QStringLiteral("flag")).isBool()) {
            __builtin_trap();
        }
    }
    return 0;
}
