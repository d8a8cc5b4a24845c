/*
 * Keeps notes about files in INI files: callback flags, the path last chosen in a file dialog, and
 * where sent and received files are stored. readValue and writeValue open the named file anew for
 * each access, so no settings object is shared between calls. Paths of sent and received files are
 * handed out only while something exists there. findfilepathissame asks these notes first and the
 * download folder second. A writer and its reader must build the key the same way, or the note is
 * not found.
 */
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "local/datapaths.h"
#include "local/fileio.h"
#include "local/logging.h"
#include "local/receivedfiles.h"

namespace {

const QString sendNotesFile() {
    return datapaths::dataFolder() + QStringLiteral("/SendfileNote.ini");
}
const QString receivedNotesFile() {
    return datapaths::dataFolder() + QStringLiteral("/ReceivedfileNote.ini");
}
const QString callbackFile() {
    return datapaths::dataFolder() + QStringLiteral("/filecallback.log");
}

QString readValue(const QString& file, const QString& group, const QString& key) {
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(group);
    // A missing key gives an empty string, which callers treat as nothing recorded.
    return settings.value(key).toString();
}

void writeValue(const QString& file, const QString& group, const QString& key, const QString& value) {
    // The object ends with this function, and its destructor writes the change to disk, so a read
    // that follows sees it.
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(key, value);
}

// A recorded path counts only while something exists there.
QString existingOrEmpty(const QString& path) {
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace

bool FileIo::readCallBackIniFile(QString strKey) {
    // Only the exact value "1" counts as set; a missing key or any other text gives false.
    return readValue(callbackFile(), QStringLiteral("FILECALLBACK"), strKey) == QLatin1String("1");
}

bool FileIo::writeCallBackIniFile(QString strKey, QString vle) {
    writeValue(callbackFile(), QStringLiteral("FILECALLBACK"), strKey, vle);
    return true;
}

bool FileIo::checkcallbackMSG(QString strip) {
    Q_UNUSED(strip)
    return false;
}

QString FileIo::readinifilepath() {
    const QString stored = readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("filepath"));
    // For "C:/docs/a.txt" the folder tested is "C:/docs", but the whole stored path is returned,
    // file name included; proposedSavePath cuts the name off later. Without a slash the current
    // folder "." is tested instead.
    const int separator = stored.lastIndexOf(QLatin1Char('/'));
    const QString folder = separator < 0 ? QStringLiteral(".") : stored.left(separator);
    if (QDir(folder).exists()) {
        qCDebug(lcLocal).noquote() << "上次打开文件对话框选择目录，读取ini文件记录1" << folder << stored;
        return QStringLiteral("file:///") + stored;
    }
    qCDebug(lcLocal).noquote() << "上次打开文件对话框选择目录，读取ini文件记录2"
                               << datapaths::dataFolder() + QStringLiteral("/file/");
    return QStringLiteral("file:///") + datapaths::dataFolder() + QStringLiteral("/file");
}

void FileIo::writeinifilepath(QString strfirepath) {
    qCDebug(lcLocal).noquote() << "打开文件对话框选择目录，并保存到ini文件" << strfirepath;
    writeIniFile(QStringLiteral("openfiledialog"), QStringLiteral("filepath"), strfirepath);
}

void FileIo::writeiniSendfilenotes(QString strfilepath, QString strfilename, QString strSendTime) {
    qCDebug(lcLocal).noquote() << "发送文件记录并保存到ini文件" << strfilepath << strfilename << strSendTime;
    // The key is the send time directly followed by the name, as readiniSendfilenotes builds it. A
    // second note with the same time and name replaces the first.
    writeValue(sendNotesFile(), QStringLiteral("Sendfilenotes"), strSendTime + strfilename, strfilepath);
}

QString FileIo::readiniSendfilenotes(QString strfilename, QString strSendTime) {
    qCDebug(lcLocal).noquote() << "读取发送文件记录ini文件:" << strfilename << strSendTime;
    const QString path = existingOrEmpty(
        readValue(sendNotesFile(), QStringLiteral("Sendfilenotes"), strSendTime + strfilename));
    if (!path.isEmpty()) {
        qCDebug(lcLocal).noquote() << "读取发送文件记录ini文件:" << path;
    }
    return path;
}

void FileIo::writeiniRevfilenotes(QString strfilepath, QString strfilename, QString strSendTime,
                                  QString struuid) {
    qCDebug(lcLocal).noquote() << "接收文件记录并保存到ini文件" << strfilepath << strfilename << strSendTime
                               << struuid;
    // The key is struuid plus the name; strSendTime goes only to the log, which is why the reader
    // ignores its own.
    writeValue(receivedNotesFile(), QStringLiteral("Receivedfilenotes"), struuid + strfilename, strfilepath);
}

QString FileIo::readiniRevfilenotes(QString strfilename, QString strSendTime, QString struuid) {
    Q_UNUSED(strSendTime)
    const QString recorded = existingOrEmpty(
        readValue(receivedNotesFile(), QStringLiteral("Receivedfilenotes"), struuid + strfilename));
    if (!recorded.isEmpty()) {
        return recorded;
    }
    // A download records the name it stored the file under, which drops what made the message's name unsafe.
    const QString storedName = receivedfiles::safeFileName(strfilename);
    // An empty name has no note to look for, and an unchanged one would only repeat the lookup
    // above.
    if (storedName.isEmpty() || storedName == strfilename) {
        return QString();
    }
    return existingOrEmpty(
        readValue(receivedNotesFile(), QStringLiteral("Receivedfilenotes"), struuid + storedName));
}

void FileIo::setVersion(QString versionNum) {
    // On Windows, NativeFormat makes this path a registry key of the current user, and the version
    // becomes its value zelk.
    QSettings store(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\zelk"),
                    QSettings::NativeFormat);
    store.setValue(QStringLiteral("zelk"), versionNum);
}

void FileIo::setInit() {}

// Tells whether the file of a message is already stored here, trying the surest evidence first:
// the note under its struuid, then a file whose name carries the send time, then a file under the
// plain name.
bool FileIo::findfilepathissame(QString strPath, QString strSendtime, QString struuid) {
    const QString name = receivedfiles::safeFileName(strPath);
    if (name.isEmpty()) {
        return false;
    }
    if (!readiniRevfilenotes(name, strSendtime, struuid).isEmpty()) {
        return true;
    }
    // The folder follows the current time, not strSendtime, so a file stored in another month's
    // folder is found through its note alone.
    const QString plain =
        receivedfiles::fileMonthFolder(QDateTime::currentDateTime()) + QLatin1Char('/') + name;
    const QString stamped =
        receivedfiles::timeStampedPath(plain, receivedfiles::sendTimeSeconds(strSendtime));
    if (QFileInfo(stamped).isFile()) {
        return true;
    }
    // The plain name says nothing about the message it came from. It counts only when no note with
    // an empty struuid, whose key is the name alone, leads to an existing file.
    if (QFileInfo(plain).isFile()) {
        return readiniRevfilenotes(name, strSendtime, QString()).isEmpty();
    }
    return false;
}
