#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "app/desktop.h"
#include "local/fileio.h"
#include "local/receivedfiles.h"
#include "transfer/downloadmanager.h"
#include "transfer/logging.h"

namespace {

void openPath(const QString& path) {
    Desktop::current().openUrl(QUrl::fromLocalFile(path));
}

void openFolderOf(const QString& path) {
    openPath(QFileInfo(path).absolutePath());
}

}  // namespace

void DownLoadManager::startExe(QString strExe, QString strFilePath, QString strfileSendtime, bool bIsfilepath,
                               QString uuid) {
    Q_UNUSED(strExe)
    qCDebug(lcTransfer).noquote() << "DownLoadManager::startExe- strFilePath " << strFilePath;
    qCDebug(lcTransfer).noquote() << "strfileSendtime" << strfileSendtime;
    const QString name = strFilePath.mid(strFilePath.lastIndexOf(QLatin1Char('/')) + 1);

    qCDebug(lcTransfer).noquote() << "查找接收记录中的文件" << uuid << name;
    const QString recorded = FileIo().readiniRevfilenotes(name, strfileSendtime, uuid);
    if (!recorded.isEmpty()) {
        if (bIsfilepath) {
            qCDebug(lcTransfer).noquote() << "接收记录中找到文件，打开文件夹" << recorded;
            openFolderOf(recorded);
        } else {
            qCDebug(lcTransfer).noquote() << "接收记录中找到文件,打开文件" << recorded;
            openPath(recorded);
        }
        return;
    }

    QString sendTime = strfileSendtime;
    if (sendTime.size() == 13) {
        sendTime.chop(3);
    }
    const QString stamped =
        receivedfiles::timeStampedPath(strFilePath, receivedfiles::sendTimeSeconds(sendTime));
    qCDebug(lcTransfer).noquote() << "查找加时间戳的文件" << stamped;
    if (QFileInfo::exists(stamped)) {
        if (bIsfilepath) {
            qCDebug(lcTransfer).noquote() << "找到加时间戳的文件，打开文件夹" << stamped;
            openFolderOf(stamped);
        } else {
            qCDebug(lcTransfer).noquote() << "找到加时间戳的文件，打开文件" << stamped;
            openPath(stamped);
        }
        return;
    }
    if (bIsfilepath) {
        qCDebug(lcTransfer).noquote() << "不存在带时间戳的文件,打开文件夹" << strFilePath;
        openFolderOf(strFilePath);
    } else {
        qCDebug(lcTransfer).noquote() << "不存在带时间戳的文件,打开文件" << strFilePath;
        openPath(strFilePath);
    }
}

void DownLoadManager::startSendfileExe(QString strFilePath, bool bIsfilepath) {
    if (bIsfilepath) {
        openFolderOf(strFilePath);
    } else {
        openPath(strFilePath);
    }
}

void DownLoadManager::startExploreExe(QString strExe, QString strFileName, QString url) {
    const QString folder = downloadMsgFile(url, strFileName);
    QString argument;
    for (const QString& piece : folder.split(QLatin1Char('/'))) {
        argument += piece + QLatin1Char('\\');
    }
    // Detached, so a file manager that stays open neither blocks the next call nor fills unread pipes.
    m_process->setProgram(strExe);
    m_process->setArguments({argument});
    m_process->startDetached();
}
