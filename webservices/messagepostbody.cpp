/*
 * Builds a multipart form body and the content type that announces it. Both take the separator
 * from boundary(), so a change there reaches header and body together.
 */
#include "webservices/messagepostbody.h"

#include <utility>

namespace messagepost {

QByteArray boundary() {
    return QByteArray(38, '-') + "adf70as00sd0fsf";
}

QByteArray contentType() {
    return "multipart/form-data; boundary=" + boundary();
}

QByteArray body() {
    const QByteArray crlf = "\r\n";
    // A delimiter line is the boundary with two more hyphens in front: 40 in the body against 38
    // in the header.
    const QByteArray delimiter = "--" + boundary() + crlf;
    // Written in the byte-wise order of the field names.
    const std::pair<const char*, const char*> fields[] = {
        {"DEST_UID", "1"}, {"DURATION", "0"}, {"UPLOAD_MODE", "0"}};
    QByteArray result;
    for (const auto& field : fields) {
        result += delimiter;
        result += "Content-Disposition: form-data; name=\"" + QByteArray(field.first) + "\"" + crlf;
        // The empty line ends the part's headers; without it the value would be read as one of
        // them.
        result += crlf;
        result += field.second + crlf;
    }
    result += delimiter;
    result += "Content-Type: multipart/form-data" + crlf;
    result += crlf;
    result += "Content-Disposition: form-data; name=\"upload\"" + crlf;
    result += crlf;
    result += "1" + crlf;
    // The two hyphens after the boundary mark the end of the form.
    result += "--" + boundary() + "--" + crlf;
    return result;
}

}  // namespace messagepost
