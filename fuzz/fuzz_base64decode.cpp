// Base64 decoding of stored passwords: any text decodes without fault; encoded text comes back.
#include "fuzz/fuzzsupport.h"
#include "local/fileio.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FileIo& fileIo = *new FileIo;
    const QString input = fuzzsupport::text(data, size);
    const QString decoded = fileIo.stringfrombase64(input);
    if (decoded.contains(QChar(0))) {
        __builtin_trap();
    }
    if (!input.contains(QChar(0)) && fileIo.stringfrombase64(fileIo.tobase64string(input)) != input) {
        __builtin_trap();
    }
    return 0;
}
