/*
 * Finds the parts of a multipart/form-data body and describes them by offset and size, so that the
 * caller can copy the content straight from the device. multipartBoundary takes the boundary from
 * the content type, and parseMultipart then walks from delimiter to delimiter with indexIn, which
 * holds one block in memory at a time. Every helper seeks before it reads, so none depends on
 * where another left the device. sanitizeFileName is a separate step for callers that store a part
 * under the name it was sent with.
 */
#include "tools/devoa/multipart.h"

#include <QByteArrayMatcher>
#include <QIODevice>

namespace devoa {
namespace {

constexpr qint64 kBlock = 1 << 20;
constexpr qint64 kPartHeaderLimit = 64 * 1024;

QByteArray bytesAt(QIODevice& body, qint64 offset, qint64 length) {
    return body.seek(offset) ? body.read(length) : QByteArray();
}

// The first offset in [from, to) where the pattern starts and ends before to; -1 when there is none.
// Reads blocks that overlap by the pattern's length less one, so a match across two blocks is found.
qint64 indexIn(QIODevice& body, const QByteArrayMatcher& matcher, qint64 from, qint64 to, QByteArray& block) {
    // For the four bytes of a blank line the overlap is 3: after a first block of 1048576 bytes
    // the next starts at 1048573. The loop ends once fewer bytes are left than the pattern needs.
    const qint64 overlap = matcher.pattern().size() - 1;
    for (qint64 at = from; to - at > overlap;) {
        const qint64 length = qMin(kBlock, to - at);
        block.resize(int(length));
        // A failed or short read ends the search as if there were no match.
        if (!body.seek(at) || body.read(block.data(), length) != length) {
            return -1;
        }
        const int found = matcher.indexIn(block);
        if (found >= 0) {
            return at + found;
        }
        at += length - overlap;
    }
    return -1;
}

QByteArray dispositionParameter(const QByteArray& line, const QByteArray& key, bool* found) {
    const QByteArray marker = key + "=\"";
    int start = -1;
    for (int at = line.indexOf(marker); at >= 0; at = line.indexOf(marker, at + 1)) {
        // Keeps name=" from matching inside filename=", where an 'e' stands before it.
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
    // With no closing quote, the last quote is the opening one and end falls before start; the
    // value is then empty though *found is true.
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
    // 9 is the length of "boundary=". From boundary="abc"; charset=x the steps below leave abc.
    QByteArray boundary = contentType.mid(at + 9);
    const int semicolon = boundary.indexOf(';');
    if (semicolon >= 0) {
        boundary.truncate(semicolon);
    }
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    // A longer boundary is treated as none, which keeps the search pattern short.
    return boundary.size() <= 200 ? boundary : QByteArray();
}

QList<FormPart> parseMultipart(QIODevice& body, const QByteArray& boundary) {
    QList<FormPart> parts;
    if (boundary.isEmpty()) {
        return parts;
    }
    const QByteArray delimiter = "--" + boundary;
    const QByteArrayMatcher nextDelimiter("\r\n" + delimiter);
    const QByteArrayMatcher blankLine("\r\n\r\n");
    const qint64 size = body.size();
    QByteArray block;
    // The first delimiter may open the body without a line break before it; otherwise text ahead
    // of it is skipped.
    qint64 at =
        bytesAt(body, 0, delimiter.size()) == delimiter ? 0 : indexIn(body, nextDelimiter, 0, size, block);
    while (at >= 0) {
        // With boundary AB a delimiter at offset 0 gives 4, and one found later as "\r\n--AB"
        // gives at + 6.
        qint64 partStart = at + (bytesAt(body, at, 2) == "\r\n" ? 2 : 0) + delimiter.size();
        if (bytesAt(body, partStart, 2) != "\r\n") {
            break;  // the closing "--", or garbage
        }
        partStart += 2;
        const qint64 next = indexIn(body, nextDelimiter, partStart, size, block);
        // A part without a delimiter after it was cut off and is dropped.
        if (next < 0) {
            break;
        }
        // Searched only up to the next delimiter, so a blank line in a later part is not taken for
        // this one and dataSize cannot be negative.
        const qint64 headerEnd =
            indexIn(body, blankLine, partStart, qMin(next, partStart + kPartHeaderLimit + 4), block);
        if (headerEnd >= 0) {
            FormPart formPart;
            for (const QByteArray& line : bytesAt(body, partStart, headerEnd - partStart).split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.toLower().startsWith("content-disposition:")) {
                    bool found = false;
                    formPart.name = dispositionParameter(trimmed, "name", &found);
                    formPart.fileName =
                        QString::fromUtf8(dispositionParameter(trimmed, "filename", &formPart.hasFileName));
                }
            }
            formPart.dataOffset = headerEnd + 4;
            // The line break before the next delimiter belongs to the delimiter, not to the
            // content.
            formPart.dataSize = next - formPart.dataOffset;
            parts.append(formPart);
        }
        at = next;
    }
    return parts;
}

QString sanitizeFileName(const QString& raw) {
    QString name = raw;
    // Both separators count on every platform: "C:\dir\a.txt" becomes "a.txt". Without one,
    // lastIndexOf gives -1 and the whole name stays.
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    QString clean;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"|?*").contains(c)) {
            continue;
        }
        clean += c;
    }
    // Also turns ".." into nothing, which ends up as "file".
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char(' '))) {
        clean.remove(0, 1);
    }
    clean = clean.trimmed();
    if (clean.size() > 120) {
        const int dot = clean.lastIndexOf(QLatin1Char('.'));
        // An extension counts only up to 16 characters with its dot. A name of 130 characters
        // ending in ".jpeg" keeps its first 115 and those 5.
        const QString extension = dot > 0 && clean.size() - dot <= 16 ? clean.mid(dot) : QString();
        clean = clean.left(120 - extension.size()) + extension;
    }
    return clean.isEmpty() ? QStringLiteral("file") : clean;
}

}  // namespace devoa
