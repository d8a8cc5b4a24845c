/*
 * Builds the folders and names under which received files are stored. The base folder comes from
 * the settings, the part below it from the file type and the month. Names from outside are cut
 * down to a bare file name, and a time stamp can be put into a path.
 */
#include "local/receivedfiles.h"

#include <QStringList>

#include "local/datapaths.h"
#include "local/fileio.h"

namespace receivedfiles {

QString storageBaseFolder() {
    const QString saved = FileIo().readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("savepath"));
    return saved.isEmpty() ? datapaths::documentsFolder() : saved;
}

QString typeFolder(const QString& strFileType) {
    // The empty base leaves just the part below the storage base, which fileMonthFolder appends to
    // it.
    const QString cache = datapaths::dataFolderIn(QString()) + QStringLiteral("/Cache/");
    if (strFileType == QLatin1String("1")) {
        return cache + QStringLiteral("file/");
    }
    if (strFileType == QLatin1String("2")) {
        return cache + QStringLiteral("img/");
    }
    if (strFileType == QLatin1String("3")) {
        return cache + QStringLiteral("voice/");
    }
    return QString();
}

QString fileMonthFolder(const QDateTime& moment) {
    return storageBaseFolder() + typeFolder(QStringLiteral("1")) + moment.toString(QStringLiteral("yyyy-MM"));
}

// Marks that reorder how a name is drawn: "invoice<U+202E>fdp.exe" reads as "invoiceexe.pdf".
bool isBidiControl(QChar c) {
    const ushort code = c.unicode();
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

QString safeFileName(const QString& name) {
    // Without a separator cut is -1, so the copy below starts at 0 and takes the whole name.
    int cut = name.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = qMax(cut, name.lastIndexOf(QLatin1Char('\\')));
#endif
    QString last;
    for (const QChar c : name.midRef(cut + 1)) {
        if (!isBidiControl(c)) {
            last += c;
        }
    }
    // Tested after the controls are dropped, since a name of two dots with a mark between them
    // only then becomes "..".
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") ||
        last.contains(QChar(0))) {
        return QString();
    }
    return last;
}

qint64 sendTimeSeconds(const QString& strSendTime) {
    bool ok = false;
    // Negative numbers, fractions and values above 4294967295 fail the conversion and give 0.
    const uint seconds = strSendTime.toUInt(&ok);
    return ok ? qint64(seconds) : 0;
}

QString timeStampedPath(const QString& path, qint64 seconds) {
    const QString stamp =
        QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("[yyyy-MM-dd_hh-mm-ss]"));
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the file name belongs to a folder: "/a.b/c" gets the stamp at its end, while
    // "/a/c.tar.gz" gets it before ".gz".
    if (dot < nameStart) {
        return path + stamp;
    }
    return path.left(dot) + stamp + path.mid(dot);
}

}  // namespace receivedfiles
