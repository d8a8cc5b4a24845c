// A name and a query (the input up to its first newline, the rest): any pair gives a rank from -1 to 2,
// the name itself ranks 0 and a part of it at least 2. UTF-16 input as well, for unpaired surrogates.
#include "fuzz/fuzzsupport.h"
#include "local/namematch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool utf16 = size > 0 && data[0] == 0xFF;
    const QString input =
        utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(data + 1), int((size - 1) / 2))
              : fuzzsupport::text(data, size);
    const int newline = input.indexOf(QLatin1Char('\n'));
    const QString name = newline < 0 ? input : input.left(newline);
    const QString query = searchFolded(newline < 0 ? input.right(input.size() / 2) : input.mid(newline + 1));
    const NameKey key(name);
    const QString folded = searchFolded(name);
    if (!query.isEmpty()) {
        const int rank = key.rank(query);
        if (rank < -1 || rank > 2 || (folded.contains(query) && rank < 0)) {
            __builtin_trap();
        }
    }
    if (!folded.isEmpty() && key.rank(folded) != 0) {
        __builtin_trap();
    }
    return 0;
}
