#pragma once

#include <QByteArray>

#include "webservices/replylimit.h"

namespace httpcontentcoding {

// The value this client sends as "Accept-Encoding" when the request names none.
extern const QByteArray accepted;

// Removes the content coding a response names ("gzip", "x-gzip", "deflate"; none or "identity" leave the
// body as it is). False for an unknown coding, a body that does not decode, or one that decodes to more
// than maxDecodedBytes (an identity body is not measured).
bool decode(const QByteArray& coding, QByteArray* body,
            qint64 maxDecodedBytes = replylimit::kDefaultMaxBodyBytes);

}  // namespace httpcontentcoding
