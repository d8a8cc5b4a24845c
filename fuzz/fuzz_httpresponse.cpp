// Server responses to an upload as they arrive: any bytes, split anywhere, are read without fault, and the
// outcome does not depend on where the pieces were split.
#include "fuzz/fuzzsupport.h"
#include "transfer/httpcontentcoding.h"
#include "transfer/httpresponseparser.h"

namespace {

HttpResponseParser parse(const QByteArray& wire, int piece) {
    HttpResponseParser parser;
    for (int at = 0; at < wire.size(); at += piece) {
        parser.feed(wire.mid(at, piece));
    }
    parser.connectionClosed();
    return parser;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the piece size, the rest is the response.
    const int piece = 1 + data[0] % 64;
    const QByteArray wire = fuzzsupport::bytes(data + 1, size - 1);
    const HttpResponseParser whole = parse(wire, qMax(1, wire.size()));
    const HttpResponseParser pieces = parse(wire, piece);
    if (whole.isComplete() == whole.hasFailed() || whole.isComplete() != pieces.isComplete() ||
        whole.body() != pieces.body() || whole.statusCode() != pieces.statusCode() ||
        whole.body().size() > wire.size()) {
        __builtin_trap();
    }
    QByteArray body = whole.body();
    httpcontentcoding::decode(whole.header("Content-Encoding"), &body);
    return 0;
}
