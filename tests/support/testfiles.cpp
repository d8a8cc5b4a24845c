#include "support/testfiles.h"

#include "support/testenvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace testfiles {

bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

}  // namespace testfiles
