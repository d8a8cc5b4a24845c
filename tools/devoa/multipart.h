#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace devoa {

struct FormPart {
    QByteArray name;
    QString fileName;  // as sent, undecoded path and all; empty for plain fields
    bool hasFileName = false;
    qint64 dataOffset = 0;  // where the content starts in the body
    qint64 dataSize = 0;
};

// The boundary of a "multipart/form-data; boundary=..." content type; empty when there is none.
QByteArray multipartBoundary(const QByteArray& contentType);
// The parts of a multipart body on a seekable device (a buffer or a spooled file), read in blocks so memory
// does not grow with the body. Parts without a well-formed header block of at most 64 KiB are skipped.
QList<FormPart> parseMultipart(QIODevice& body, const QByteArray& boundary);

// A name safe to store: the last path component, without control and reserved characters, not hidden,
// at most 120 characters with the extension kept; "file" when nothing is left.
QString sanitizeFileName(const QString& raw);

}  // namespace devoa
