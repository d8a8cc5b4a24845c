#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace devoa {

struct FormPart {
    QByteArray name;
    QString fileName;  // as sent, undecoded path and all; empty for plain fields
    bool hasFileName = false;
    QByteArray data;
};

// The boundary of a "multipart/form-data; boundary=..." content type; empty when there is none.
QByteArray multipartBoundary(const QByteArray& contentType);
// The parts of a multipart body; parts without a well-formed header block are skipped.
QList<FormPart> parseMultipart(const QByteArray& body, const QByteArray& boundary);

// A name safe to store: the last path component, without control and reserved characters, not hidden,
// at most 120 characters with the extension kept; "file" when nothing is left.
QString sanitizeFileName(const QString& raw);

}  // namespace devoa
