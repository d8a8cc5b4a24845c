#pragma once

#include <QByteArray>

// The fixed multipart body of the message post.
namespace messagepost {

// 38 hyphens and "adf70as00sd0fsf".
QByteArray boundary();
// "multipart/form-data; boundary=" and the boundary.
QByteArray contentType();
// Fields DEST_UID "1", DURATION "0", UPLOAD_MODE "0", then the part "upload"; every line ends with CR LF.
QByteArray body();

}  // namespace messagepost
