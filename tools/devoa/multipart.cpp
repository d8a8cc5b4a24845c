#include "tools/devoa/multipart.h"

namespace devoa {
namespace {

QByteArray dispositionParameter(const QByteArray& line, const QByteArray& key, bool* found) {
    const QByteArray marker = key + "=\"";
    int start = -1;
    for (int at = line.indexOf(marker); at >= 0; at = line.indexOf(marker, at + 1)) {
        if (at == 0 || line.at(at - 1) == ' ' || line.at(at - 1) == ';') {
            start = at + marker.size();
            break;
        }
    }
    *found = start >= 0;
    if (start < 0) {
        return QByteArray();
    }
    // A file name may itself hold quotes: it runs to the last quote of the line.
    const int end = key == "filename" ? line.lastIndexOf('"') : line.indexOf('"', start);
    return end >= start ? line.mid(start, end - start) : QByteArray();
}

}  // namespace

QByteArray multipartBoundary(const QByteArray& contentType) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) {
        return QByteArray();
    }
    const int at = contentType.indexOf("boundary=");
    if (at < 0) {
        return QByteArray();
    }
    QByteArray boundary = contentType.mid(at + 9);
    const int semicolon = boundary.indexOf(';');
    if (semicolon >= 0) {
        boundary.truncate(semicolon);
    }
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    return boundary.size() <= 200 ? boundary : QByteArray();
}

QList<FormPart> parseMultipart(const QByteArray& body, const QByteArray& boundary) {
    QList<FormPart> parts;
    if (boundary.isEmpty()) {
        return parts;
    }
    const QByteArray delimiter = "--" + boundary;
    int at = body.startsWith(delimiter) ? 0 : body.indexOf("\r\n" + delimiter);
    while (at >= 0) {
        int partStart = at + (body.mid(at, 2) == "\r\n" ? 2 : 0) + delimiter.size();
        if (body.mid(partStart, 2) == "--") {
            break;
        }
        if (body.mid(partStart, 2) != "\r\n") {
            break;
        }
        partStart += 2;
        const int next = body.indexOf("\r\n" + delimiter, partStart);
        if (next < 0) {
            break;
        }
        const QByteArray part = body.mid(partStart, next - partStart);
        const int headerEnd = part.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            FormPart formPart;
            for (const QByteArray& line : part.left(headerEnd).split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.toLower().startsWith("content-disposition:")) {
                    bool found = false;
                    formPart.name = dispositionParameter(trimmed, "name", &found);
                    formPart.fileName =
                        QString::fromUtf8(dispositionParameter(trimmed, "filename", &formPart.hasFileName));
                }
            }
            formPart.data = part.mid(headerEnd + 4);
            parts.append(formPart);
        }
        at = next;
    }
    return parts;
}

QString sanitizeFileName(const QString& raw) {
    QString name = raw;
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    QString clean;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"|?*").contains(c)) {
            continue;
        }
        clean += c;
    }
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char(' '))) {
        clean.remove(0, 1);
    }
    clean = clean.trimmed();
    if (clean.size() > 120) {
        const int dot = clean.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 && clean.size() - dot <= 16 ? clean.mid(dot) : QString();
        clean = clean.left(120 - extension.size()) + extension;
    }
    return clean.isEmpty() ? QStringLiteral("file") : clean;
}

}  // namespace devoa
