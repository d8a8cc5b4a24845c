#pragma once

#include <QByteArray>

namespace httpcontentcoding {

// The value this client sends as "Accept-Encoding" when the request names none.
extern const QByteArray accepted;

// Removes the content coding a response names ("gzip", "x-gzip", "deflate"; none or "identity" leave the
// body as it is). False for an unknown coding or a body that does not decode.
bool decode(const QByteArray& coding, QByteArray* body);

}  // namespace httpcontentcoding
