/*
 * Opens received and sent files, or the folders that hold them, through the desktop. startExe
 * looks for the file in up to three places and hands the first match to openOrReport, which emits
 * signalOpenFailed when opening does not work out. startExploreExe goes another way: it has
 * downloadMsgFile fetch the file if needed and starts the given program on the folder.
 */
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "local/desktop.h"
#include "local/fileio.h"
#include "local/receivedfiles.h"
#include "transfer/downloadmanager.h"
#include "transfer/logging.h"

void DownLoadManager::openOrReport(const QString& path, bool folder) {
    const QString target = folder ? QFileInfo(path).absolutePath() : path;
    // A missing file, or one no program is set for, is handed to the desktop all the same; the user is told.
    const bool handled = !QFileInfo::exists(target) || Desktop::current().hasHandlerFor(target);
    const bool opened = Desktop::current().openUrl(QUrl::fromLocalFile(target));
    // Existence is checked again after the attempt, so a missing target is reported even when the
    // desktop claims success.
    if (!opened || !handled || !QFileInfo::exists(target)) {
        qCDebug(lcTransfer).noquote() << "打开失败" << target;
        emit signalOpenFailed(target);
    }
}

// Searches from the surest place to the least sure: the path in the records, then the time-stamped
// name a download takes when its plain name is in use, then the path as given.
void DownLoadManager::startExe(QString strExe, QString strFilePath, QString strfileSendtime, bool bIsfilepath,
                               QString uuid) {
    Q_UNUSED(strExe)
    qCDebug(lcTransfer).noquote() << "DownLoadManager::startExe- strFilePath " << strFilePath;
    qCDebug(lcTransfer).noquote() << "strfileSendtime" << strfileSendtime;
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole string.
    const QString name = strFilePath.mid(strFilePath.lastIndexOf(QLatin1Char('/')) + 1);

    qCDebug(lcTransfer).noquote() << "查找接收记录中的文件" << uuid << name;
    const QString recorded = FileIo().readiniRevfilenotes(name, strfileSendtime, uuid);
    if (!recorded.isEmpty()) {
        if (bIsfilepath) {
            qCDebug(lcTransfer).noquote() << "接收记录中找到文件，打开文件夹" << recorded;
            openOrReport(recorded, true);
        } else {
            qCDebug(lcTransfer).noquote() << "接收记录中找到文件,打开文件" << recorded;
            openOrReport(recorded, false);
        }
        return;
    }

    QString sendTime = strfileSendtime;
    // Thirteen digits are milliseconds; dropping three leaves seconds, so "1234567890123" becomes
    // "1234567890".
    if (sendTime.size() == 13) {
        sendTime.chop(3);
    }
    const QString stamped =
        receivedfiles::timeStampedPath(strFilePath, receivedfiles::sendTimeSeconds(sendTime));
    qCDebug(lcTransfer).noquote() << "查找加时间戳的文件" << stamped;
    if (QFileInfo::exists(stamped)) {
        if (bIsfilepath) {
            qCDebug(lcTransfer).noquote() << "找到加时间戳的文件，打开文件夹" << stamped;
            openOrReport(stamped, true);
        } else {
            qCDebug(lcTransfer).noquote() << "找到加时间戳的文件，打开文件" << stamped;
            openOrReport(stamped, false);
        }
        return;
    }
    if (bIsfilepath) {
        qCDebug(lcTransfer).noquote() << "不存在带时间戳的文件,打开文件夹" << strFilePath;
        openOrReport(strFilePath, true);
    } else {
        qCDebug(lcTransfer).noquote() << "不存在带时间戳的文件,打开文件" << strFilePath;
        openOrReport(strFilePath, false);
    }
}

void DownLoadManager::startSendfileExe(QString strFilePath, bool bIsfilepath) {
    openOrReport(strFilePath, bIsfilepath);
}

void DownLoadManager::startExploreExe(QString strExe, QString strFileName, QString url) {
    // The fetch may still be running when the folder opens, so the file can appear in it later.
    const QString folder = downloadMsgFile(url, strFileName);
    QString argument;
    for (const QString& piece : folder.split(QLatin1Char('/'))) {
        // Turns "C:/a/b" into "C:\a\b\", with a backslash after the last piece too.
        argument += piece + QLatin1Char('\\');
    }
    // Detached, so a file manager that stays open neither blocks the next call nor fills unread pipes.
    m_process->setProgram(strExe);
    m_process->setArguments({argument});
    m_process->startDetached();
}
