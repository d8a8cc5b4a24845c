// The version service's reply: unreadable, unanswered or a version with a package address.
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
    const replyrules::VersionReply reply = replyrules::readVersionReply(body);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A null document counts as unreadable here even when the parser reports no error.
    const bool readable = error.error == QJsonParseError::NoError && !document.isNull();
    // The two sides must differ, so equality is the failure: a readable body classified as
    // Unreadable traps, and so does a broken body classified as anything else.
    if ((reply.kind == replyrules::VersionReply::Unreadable) == readable) {
        __builtin_trap();
    }
    // Version and package address may be filled in for Found alone.
    if (reply.kind != replyrules::VersionReply::Found &&
        (!reply.softVersionPCNO.isEmpty() || !reply.pcfilePath.isEmpty())) {
        __builtin_trap();
    }
    return 0;
}
