#include "transfer/httpcontentcoding.h"

#include <zlib.h>

namespace {

// windowBits as zlib takes them: 15 + 32 detects a gzip or zlib wrapper, -15 is raw deflate.
bool inflateWith(int windowBits, const QByteArray& in, QByteArray* out, qint64 maxBytes) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = uInt(in.size());
    QByteArray result;
    char piece[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof(piece);
        status = inflate(&stream, Z_NO_FLUSH);
        result.append(piece, int(sizeof(piece) - stream.avail_out));
        if (result.size() > maxBytes) {
            status = Z_BUF_ERROR;  // decodes to more than may be kept
            break;
        }
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_DATA_ERROR;  // the input ended inside the stream
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return false;
    }
    *out = result;
    return true;
}

}  // namespace

namespace httpcontentcoding {

const QByteArray accepted = QByteArrayLiteral("gzip, deflate");

bool decode(const QByteArray& coding, QByteArray* body, qint64 maxDecodedBytes) {
    const QByteArray name = coding.trimmed().toLower();
    if (name.isEmpty() || name == "identity") {
        return true;
    }
    if (name == "gzip" || name == "x-gzip") {
        return inflateWith(15 + 32, *body, body, maxDecodedBytes);
    }
    if (name == "deflate") {
        // Servers send "deflate" both with and without the zlib wrapper.
        return inflateWith(15 + 32, *body, body, maxDecodedBytes) ||
               inflateWith(-15, *body, body, maxDecodedBytes);
    }
    return false;
}

}  // namespace httpcontentcoding
