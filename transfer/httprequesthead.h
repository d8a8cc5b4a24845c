#pragma once

#include <QByteArray>

class QNetworkRequest;

namespace httprequesthead {

// The request line and header block (ending in the empty line) of a request with a body of bodySize
// bytes, as the framework's own HTTP layer writes them on a direct connection: "Host" first, the request's
// own fields in their order, then defaults for the fields it leaves out.
QByteArray build(const QByteArray& method, const QNetworkRequest& request, qint64 bodySize);

}  // namespace httprequesthead
