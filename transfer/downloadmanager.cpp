#include "transfer/downloadmanager.h"
#include "transfer/logging.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>

#include "local/fileio.h"
#include "local/receivedfiles.h"

namespace {

const qint64 kSmallFileLimit = 2097152;
// A server that accepts a download and then sends nothing would otherwise hold it forever.
const int kStallTimeoutMs = 60000;

// Where a picture or message-file download writes, kept on its reply.
const char* const kTargetPathProperty = "brimloTargetPath";

QString currentMonth() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM"));
}

// Without a limit the network layer reads ahead of the disk and holds the rest of the file in memory.
// Chunks of this size stay in the processor's caches between the socket and the file; multi-MiB chunks
// measured up to three times slower on loopback.
constexpr qint64 downloadReadBufferBytes = 512 << 10;

// Appends everything the reply has now to path; returns the bytes appended, or -1 when not all of them
// could be written.
qint64 appendAvailable(QNetworkReply* reply, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        reply->readAll();
        return -1;
    }
    const QByteArray data = reply->readAll();
    const bool written = file.write(data) == data.size() && file.flush();
    return written ? data.size() : -1;
}

}  // namespace

DownLoadManager* DownLoadManager::m_instance = nullptr;

DownLoadManager* DownLoadManager::getInstance() {
    if (!m_instance) {
        m_instance = new DownLoadManager();
    }
    return m_instance;
}

DownLoadManager::DownLoadManager(QObject* parent)
    : QObject(parent), m_networkManager(new QNetworkAccessManager(this)), m_process(new QProcess(this)) {
    setStallTimeout(kStallTimeoutMs);
}

void DownLoadManager::setStallTimeout(int msecs) {
    m_networkManager->setTransferTimeout(msecs);
}

void DownLoadManager::downloadFile(QString url, QString fileName, QString fileType, QString fileSendtime,
                                   QString jid, QString uuid) {
    qCDebug(lcTransfer).noquote() << "downloadFile - url" << url << fileName << fileType << fileSendtime;
    if (!m_idle) {
        return;
    }
    // The name comes from a remote message: only its last component is used, inside the month folder.
    const QString safeName = receivedfiles::safeFileName(fileName);
    if (safeName.isEmpty()) {
        qCDebug(lcTransfer).noquote() << "downloadFile 文件名不可用" << fileName;
        emit signalDownloadError();
        return;
    }
    m_uuid = uuid;
    m_jid = jid;
    m_idle = false;
    m_url = QUrl(url, QUrl::TolerantMode);

    m_voice = fileType == QLatin1String("3");
    const QString folder = receivedfiles::storageBaseFolder() + receivedfiles::typeFolder(fileType) +
                           currentMonth() + QLatin1Char('/');
    if (!isDirExist(folder)) {
        // Nothing is fetched; the front end is told so it does not wait for this file.
        qCDebug(lcTransfer).noquote() << "downloadFile 无法创建文件夹" << folder;
        m_idle = true;
        emit signalDownloadError();
        return;
    }
    m_fileName = safeName;
    m_sendTime = fileSendtime;
    m_targetPath = folder + safeName;

    if (!QFileInfo::exists(m_targetPath)) {
        qCDebug(lcTransfer).noquote() << "revcer m_strfileName " << m_targetPath;
    } else if (m_voice) {
        qCDebug(lcTransfer).noquote() << "music file exists " << m_targetPath;
    } else {
        const QString plain = m_targetPath;
        m_targetPath = receivedfiles::timeStampedPath(plain, receivedfiles::sendTimeSeconds(fileSendtime));
        qCDebug(lcTransfer).noquote() << "revcer realName " << plain << fileSendtime << m_targetPath;
    }
    if (QFileInfo::exists(m_targetPath)) {
        QFile::remove(m_targetPath);
    }

    m_bytesWritten = 0;
    m_fileReply = m_networkManager->get(QNetworkRequest(m_url));
    m_fileReply->setReadBufferSize(downloadReadBufferBytes);
    connect(m_fileReply, &QNetworkReply::downloadProgress, this, &DownLoadManager::onDownloadProgress);
    connect(m_fileReply, &QNetworkReply::readyRead, this, &DownLoadManager::onReadyRead);
    connect(m_fileReply, &QNetworkReply::finished, this, &DownLoadManager::onFinished);
    connect(m_fileReply, &QNetworkReply::errorOccurred, this, &DownLoadManager::onError);
    m_reportedName = fileName;
}

void DownLoadManager::onReadyRead() {
    if (m_idle || sender() != m_fileReply) {
        return;
    }
    const qint64 appended = appendAvailable(m_fileReply, m_targetPath);
    if (appended < 0) {
        // A lost chunk would leave a corrupt file behind a success report.
        qCDebug(lcTransfer).noquote() << "__________"
                                      << "写入文件失败" << m_targetPath;
        stopFileDownload();
        return;
    }
    m_bytesWritten += appended;
}

void DownLoadManager::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal) {
    if (m_idle || sender() != m_fileReply) {
        return;
    }
    emit signalDownloadProcess(bytesReceived, bytesTotal);
}

void DownLoadManager::onFinished() {
    QNetworkReply* reply = m_fileReply;
    if (m_idle || sender() != reply || reply->error() != QNetworkReply::NoError) {
        return;
    }
    if (m_bytesWritten == 0 && !QFileInfo::exists(m_targetPath)) {
        // An empty body produced no chunk; the received file is still an (empty) file.
        QFile(m_targetPath).open(QIODevice::WriteOnly | QIODevice::Append);
    }
    const QFileInfo target(m_targetPath);
    if (!target.isFile() || target.size() != m_bytesWritten) {
        // The file was removed or replaced while it was written: what is there is not the download.
        qCDebug(lcTransfer).noquote() << "__________"
                                      << "下载文件不完整" << m_targetPath;
        stopFileDownload();
        return;
    }
    m_idle = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    FileIo().writeiniRevfilenotes(m_targetPath, m_fileName, m_sendTime, m_uuid);

    int code = status;
    if (target.size() <= kSmallFileLimit) {
        code = 300;
    }
    if (m_voice) {
        code = 666;
    }
    m_fileReply = nullptr;
    reply->deleteLater();
    emit signalReplyFinished(code, m_reportedName, m_jid);
}

void DownLoadManager::onError(QNetworkReply::NetworkError code) {
    Q_UNUSED(code)
    if (sender() != m_fileReply || !m_fileReply) {
        return;
    }
    qCDebug(lcTransfer).noquote() << "__________" + m_fileReply->errorString();
    stopFileDownload();
}

void DownLoadManager::stopFileDownload() {
    m_idle = true;
    disconnect(m_fileReply, nullptr, this, nullptr);
    m_fileReply->abort();
    m_fileReply->deleteLater();
    m_fileReply = nullptr;
    if (QFileInfo::exists(m_targetPath)) {
        QFile::remove(m_targetPath);
    }
    emit signalDownloadError();
}

QNetworkReply* DownLoadManager::fetchInto(const QString& url, const QString& path,
                                          void (DownLoadManager::*onReadyRead)()) {
    QNetworkReply* reply = m_networkManager->get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));
    reply->setReadBufferSize(downloadReadBufferBytes);
    reply->setProperty(kTargetPathProperty, path);
    connect(reply, &QNetworkReply::readyRead, this, onReadyRead);
    connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
        if (reply->error() != QNetworkReply::NoError) {
            // What arrived of a failed fetch is no usable file (and would count as present later).
            QFile::remove(path);
        }
        if (m_pictureReply == reply) {
            m_pictureReply = nullptr;
        }
        if (m_msgFileReply == reply) {
            m_msgFileReply = nullptr;
        }
        reply->deleteLater();
    });
    return reply;
}

void DownLoadManager::appendToOwnPath() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        return;
    }
    const QString path = reply->property(kTargetPathProperty).toString();
    if (appendAvailable(reply, path) < 0) {
        // A file with a chunk missing is no usable file; the aborted fetch removes it.
        qCDebug(lcTransfer).noquote() << "__________"
                                      << "写入文件失败" << path;
        reply->abort();
    }
}

void DownLoadManager::onPictureReadyRead() {
    appendToOwnPath();
}

void DownLoadManager::onMsgReadyRead() {
    appendToOwnPath();
}

void DownLoadManager::downloadPicture(QString url, QString pictureName) {
    m_picturePath = pictureName;
    // A picture is written from its first byte: an earlier file at the path would corrupt it.
    if (QFileInfo(pictureName).isFile()) {
        QFile::remove(pictureName);
    }
    QNetworkReply* reply = fetchInto(url, pictureName, &DownLoadManager::onPictureReadyRead);
    m_pictureReply = reply;
    // Connected after fetchInto's own handler, so a failed picture is gone when this is reported.
    connect(reply, &QNetworkReply::finished, this, [this, reply, pictureName] {
        emit signalPictureFinished(pictureName, reply->error() == QNetworkReply::NoError);
    });
}

QString DownLoadManager::downloadMsgFile(QString url, QString name) {
    const QString folder = receivedfiles::fileMonthFolder(QDateTime::currentDateTime());
    if (!isDirExist(folder)) {
        return folder;
    }
    const QString safeName = receivedfiles::safeFileName(name);
    if (safeName.isEmpty()) {
        qCDebug(lcTransfer).noquote() << "downloadMsgFile 文件名不可用" << name;
        return folder;
    }
    m_msgFilePath = folder + QLatin1Char('/') + safeName;
    if (!QFileInfo::exists(m_msgFilePath)) {
        m_msgFileReply = fetchInto(url, m_msgFilePath, &DownLoadManager::onMsgReadyRead);
    }
    return folder;
}

bool DownLoadManager::isDirExist(QString fullPath) {
    return QDir(fullPath).exists() || QDir().mkpath(fullPath);
}

QString DownLoadManager::strGetFilePath(QString strFileType) {
    return receivedfiles::storageBaseFolder() + receivedfiles::typeFolder(strFileType) + currentMonth() +
           QLatin1Char('/');
}

QString DownLoadManager::getDownloadPath(QString strfileSendtime) {
    qCDebug(lcTransfer).noquote() << "strPath" << strfileSendtime << strfileSendtime.left(10);
    const qint64 seconds = strfileSendtime.left(10).toLongLong();
    return receivedfiles::fileMonthFolder(QDateTime::fromSecsSinceEpoch(seconds)) + QLatin1Char('/');
}
