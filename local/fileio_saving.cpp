/*
 * Builds the path a save dialog proposes and copies a file, creating the target folder first.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "local/fileio.h"

QString FileIo::proposedSavePath(const QString& rememberedPath, const QString& newName) {
    QString path = rememberedPath;
    path.remove(QStringLiteral("file:///"));
    // "C:/docs/a.txt" with "b.png" gives "C:/docs/b.png"; without a slash only newName remains.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + newName;
}

bool FileIo::copyFile(QString strFile, QString strNewFile, QString strNewFilePath) {
    if (!QFileInfo::exists(strNewFilePath)) {
        QDir().mkpath(strNewFilePath);
    }
    // QFile::copy does not overwrite: an existing strNewFile gives false.
    return QFile::copy(strFile, strNewFile);
}
