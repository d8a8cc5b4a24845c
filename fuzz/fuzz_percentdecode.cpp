// Percent decoding of dropped URLs: never reads past the text, never returns a NUL.
#include "fuzz/fuzzsupport.h"
#include "local/fileio.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FileIo& fileIo = *new FileIo;
    const QString input = fuzzsupport::text(data, size);
    const QString decoded = fileIo.percentEncoding2ByteArray(input);
    if (decoded.contains(QChar(0)) || decoded.size() > input.size()) {
        __builtin_trap();
    }
    if (!input.contains(QLatin1Char('%')) && !input.contains(QChar(0)) && decoded != input) {
        __builtin_trap();
    }
    return 0;
}
