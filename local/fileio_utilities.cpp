/*
 * Gathers small helpers for text, paths, time and the clipboard. Most work on their arguments
 * alone and keep nothing between calls. Text decoded from percent signs or Base64 goes through
 * utf8UpToNul, so both end at the first zero byte. The clipboard methods get their object from
 * systemClipboard and must allow for null. pastedAttachments is the one that can write to disk,
 * when the clipboard holds an image instead of files.
 */
#include <QByteArray>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <climits>

#include "local/fileio.h"
#include "local/logging.h"
#include "local/pinyininitials.h"
#include "local/utf8text.h"

namespace {

int hexValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    // No digit has this value, so callers can tell a wrong character from a real 0.
    return -1;
}

// The clipboard exists only in a GUI application.
QClipboard* systemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

}  // namespace

// Collects bytes first and decodes them together at the end, because one character may be spread
// over several escapes: "%E4%B8%AD" is three bytes but a single character.
QString FileIo::percentEncoding2ByteArray(QString strInput) {
    QByteArray bytes;
    const int length = strInput.size();
    int i = 0;
    while (i < length) {
        // A percent sign with fewer than two characters after it is ordinary text, so "50%" stays
        // as it is.
        if (strInput.at(i) == QLatin1Char('%') && i + 2 < length) {
            const int high = hexValue(strInput.at(i + 1));
            const int low = hexValue(strInput.at(i + 2));
            // Two characters that are not a hexadecimal number give the byte 0, which ends the text.
            bytes.append(high < 0 || low < 0 ? '\0' : char(high * 16 + low));
            i += 3;
            continue;
        }
        // A surrogate pair is one character.
        const int width =
            strInput.at(i).isHighSurrogate() && i + 1 < length && strInput.at(i + 1).isLowSurrogate() ? 2 : 1;
        // Cutting a surrogate pair in two would leave halves that have no UTF-8 form.
        bytes.append(strInput.mid(i, width).toUtf8());
        i += width;
    }
    return utf8UpToNul(bytes);
}

void FileIo::setwindowAcceptDrops(QWidget* parent) {
    if (parent) {
        parent->setAcceptDrops(true);
    }
}

QString FileIo::findfilepathUseRegExp(QString str) {
    if (!str.contains(QLatin1String("file:///"))) {
        return QString();
    }
    const QStringList pieces = str.split(QStringLiteral("file://"));
    QString result;
    for (int i = 1; i < pieces.size(); ++i) {
        result += pieces.at(i);
        if (result.endsWith(QLatin1Char(','))) {
            result.chop(1);
        }
        if (result.endsWith(QLatin1Char('\n'))) {
            result.chop(1);
        }
        result += QStringLiteral("---");
    }
    return result;
}

QString FileIo::removeSubstr(QString Str) {
    // Returned whole, as the loop below would otherwise strip the scheme's own slashes and leave
    // "http:".
    if (Str.endsWith(QLatin1String("http://"))) {
        return Str;
    }
    int end = Str.size();
    // Takes off any run of trailing slashes of both kinds; text made only of slashes becomes
    // empty.
    while (end > 0 && (Str.at(end - 1) == QLatin1Char('/') || Str.at(end - 1) == QLatin1Char('\\'))) {
        --end;
    }
    return Str.left(end);
}

bool FileIo::objTostring(QString str) {
    Q_UNUSED(str)
    return false;
}

QString FileIo::strGetFilePath(QString str) {
    return QFileInfo(str).absoluteFilePath();
}

void FileIo::autoRun(bool _bReg) {
    Q_UNUSED(_bReg)
}

QString FileIo::tobase64string(QString password) {
    return QString::fromLatin1(password.toUtf8().toBase64());
}

QString FileIo::stringfrombase64(QString filepassword) {
    // Undoes tobase64string for text without a zero character. fromBase64 skips characters outside
    // the Base64 alphabet instead of reporting an error.
    return utf8UpToNul(QByteArray::fromBase64(filepassword.toUtf8()));
}

int FileIo::getfilesize(QString strfirepath) {
    const QFileInfo info(strfirepath);
    if (!info.exists()) {
        // 0 stands for a missing file as well as an empty one, so callers cannot tell them apart
        // by the result.
        return 0;
    }
    // Sizes beyond the int result are reported as the largest int.
    return int(qMin<qint64>(info.size(), INT_MAX));
}

QString FileIo::filepathtouppath(QString strfilename) {
    const int separator =
        qMax(strfilename.lastIndexOf(QLatin1Char('/')), strfilename.lastIndexOf(QLatin1Char('\\')));
    // -1 means no separator; 0 means only a leading one, as in "/a.txt", where nothing would be
    // left in front of it.
    if (separator <= 0) {
        return QString();
    }
    const QString folder = strfilename.left(separator);
    return QFileInfo(folder).isDir() ? folder : QString();
}

void FileIo::WriteLogString(QString strlog) {
    Q_UNUSED(strlog)
}

void FileIo::WriteLogint(short intlog) {
    Q_UNUSED(intlog)
}

QString FileIo::getCurrTime() {
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

QString FileIo::getCurrTimestr() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

void FileIo::getClipboard() {
    if (QClipboard* clipboard = systemClipboard()) {
        clipboard->text();
    }
}

void FileIo::setClipboard(QString str) {
    if (QClipboard* clipboard = systemClipboard()) {
        clipboard->setText(str);
    }
}

QString FileIo::utf8fu(QString str) {
    const int nul = str.indexOf(QChar(0));
    return nul < 0 ? str : str.left(nul);
}

QString FileIo::pinyinInitials(const QString& strName) const {
    // The leading :: is needed: inside the class the plain name would find this method instead of
    // the free function.
    return ::pinyinInitials(strName);
}

// Returns the local files on the clipboard or, when there are none, the path of a new PNG made
// from its image. An empty list means there was nothing to attach or the image could not be saved.
QStringList FileIo::pastedAttachments(const QString& strFolder) {
    QClipboard* clipboard = systemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (mime == nullptr) {
        return {};
    }
    QStringList files;
    if (mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            // Folders, web links and files that are gone are passed over, so a clipboard holding
            // only such URLs can still yield its image.
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
                files.append(url.toLocalFile());
            }
        }
    }
    // Files win over an image offered beside them, and no image is written unless strFolder
    // already exists.
    if (!files.isEmpty() || !mime->hasImage() || !QFileInfo(strFolder).isDir()) {
        return files;
    }
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull()) {
        return {};
    }
    // Milliseconds in the stamp keep pastes made within one second from sharing a name.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QString path = QDir(strFolder).filePath(QStringLiteral("clipboard_%1.png").arg(stamp));
    if (!image.save(path, "PNG")) {
        qCDebug(lcLocal).noquote() << "剪贴板图片保存失败" << path;
        // A failed save may leave a partly written file behind.
        QFile::remove(path);
        return {};
    }
    return {path};
}
