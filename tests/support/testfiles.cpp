/*
 * Helpers that produce test data and place it on disk: plain file reading and writing, the
 * client's monthly cache path, and PNG and gzip content built in memory.
 */
#include "support/testfiles.h"

#include "support/testenvironment.h"

#include <zlib.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace testfiles {

// Creates missing parent folders and replaces existing content; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// An unreadable file and an empty one both give an empty array.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only builds the path: kind "a" in June 2024 ends in "/brimlo_zelk/Cache/a/2024-06/".
QString cacheFolder(const QString& kind, const QString& base, const QDateTime& moment) {
    return (base.isEmpty() ? testenv::documentsFolder() : base) + QStringLiteral("/brimlo_zelk/Cache/") +
           kind + QLatin1Char('/') + moment.toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray gzipped(const QByteArray& data) {
    z_stream stream{};
    // 15 + 16: a gzip wrapper around the deflate stream.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return QByteArray();
    }
    // Room for the worst case, so a single deflate() call with Z_FINISH can complete the stream.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // Cuts the buffer to the bytes really produced.
    out.truncate(int(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

}  // namespace testfiles
