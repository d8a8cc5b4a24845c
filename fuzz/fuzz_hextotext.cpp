// Hex-encoded message text from the archive: any input gives a text without NUL, at most half as long.
#include "fuzz/fuzzsupport.h"
#include "webservices/chatmessagefromserver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ChatMessageFromServer& decoder = *new ChatMessageFromServer;
    const QString input = fuzzsupport::text(data, size);
    const QString decoded = decoder.strHexToText(input);
    if (decoded.contains(QChar(0)) || decoded.size() > input.size() / 2 + 1) {
        __builtin_trap();
    }
    return 0;
}
