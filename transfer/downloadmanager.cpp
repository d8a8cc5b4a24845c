/*
 * Downloads over HTTP in two ways that share one network manager. A received file runs alone:
 * startFileDownload picks its path, keeps its state in members and holds m_idle false until
 * onFinished or endFileDownload releases it. Pictures and message files go through fetchInto, may
 * run side by side and keep their state per reply in m_fetches. Both ways append chunks to disk as
 * they arrive, stop before a byte limit is passed and remove the partial file on failure. The data
 * slots identify their download by sender(), so they must be called through a reply's signal.
 */
#include "transfer/downloadmanager.h"
#include "transfer/logging.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <limits>

#include "local/deploymentsettings.h"
#include "local/fileio.h"
#include "local/processwide.h"
#include "local/receivedfiles.h"
#include "transfer/oaserverorigin.h"
#include "transfer/stalltimeout.h"
#include "webservices/oarequest.h"

namespace {

// In bytes, inclusive: onFinished reports code 300 for a file of up to this size.
const qint64 kSmallFileLimit = 2097152;

// A file whose message announces its size may be this much larger (the server may count differently).
qint64 allowedSize(qint64 announcedSize) {
    const qint64 announced = qMax<qint64>(0, announcedSize);
    // For 6,400,000 announced bytes the margin is 100,000 + 65,536, so the limit is 6,565,536. An
    // announced size of zero or less still leaves 65,536 bytes.
    const qint64 margin = announced / 64 + (64 << 10);
    // A sender may announce any size: beyond the largest number the limit is no limit at all.
    return announced > std::numeric_limits<qint64>::max() - margin ? std::numeric_limits<qint64>::max()
                                                                   : announced + margin;
}

// The body length the reply's head announces; -1 when it announces none.
qint64 announcedLength(QNetworkReply* reply) {
    // The -1 for a missing length passes the check of the head, so such a reply is held to its
    // limit only by the bytes counted as they arrive.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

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
    // Opened anew for each chunk; append mode creates the file with the first one and continues it
    // with the later ones.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        reply->readAll();
        return -1;
    }
    const QByteArray data = reply->readAll();
    // The flush makes a full disk show up here, where it can still fail the download, and not when
    // the file is closed.
    const bool written = file.write(data) == data.size() && file.flush();
    return written ? data.size() : -1;
}

}  // namespace

DownLoadManager* DownLoadManager::m_instance = nullptr;

DownLoadManager* DownLoadManager::getInstance() {
    return createOnce(m_instance, [] { return new DownLoadManager(); });
}

DownLoadManager::DownLoadManager(QObject* parent)
    : QObject(parent), m_networkManager(new QNetworkAccessManager(this)), m_process(new QProcess(this)) {
    setStallTimeout(kTransferStallTimeoutMs);
}

void DownLoadManager::setStallTimeout(int msecs) {
    // Set on the manager, so it covers requests of both kinds started from now on, but not a reply
    // already running.
    m_networkManager->setTransferTimeout(msecs);
}

void DownLoadManager::downloadFile(QString url, QString fileName, QString fileType, QString fileSendtime,
                                   QString jid, QString uuid) {
    startFileDownload(url, fileName, fileType, fileSendtime, jid, uuid,
                      deploymentsettings::fileDownloadLimit());
}

void DownLoadManager::downloadFileOfSize(QString url, QString fileName, QString fileType,
                                         QString fileSendtime, QString jid, QString uuid,
                                         qlonglong announcedSize) {
    // Here the limit follows from the announced size, where downloadFile takes it from the
    // deployment settings.
    startFileDownload(url, fileName, fileType, fileSendtime, jid, uuid, allowedSize(announcedSize));
}

void DownLoadManager::startFileDownload(const QString& url, const QString& fileName, const QString& fileType,
                                        const QString& fileSendtime, const QString& jid, const QString& uuid,
                                        qint64 limit) {
    qCDebug(lcTransfer).noquote() << "downloadFile - url" << url << fileName << fileType << fileSendtime;
    // No signal is sent for an ignored call, and the running download's members stay untouched.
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
    // From here on each way out must set m_idle again, or later downloads would be ignored for
    // good.
    m_idle = false;
    m_url = QUrl(url, QUrl::TolerantMode);

    // Type "3" changes two things: an existing file of the same name is replaced instead of
    // avoided, and success is reported as code 666.
    m_voice = fileType == QLatin1String("3");
    const QString folder = receivedfiles::storageBaseFolder() + receivedfiles::typeFolder(fileType) +
                           currentMonth() + QLatin1Char('/');
    // Creates the folder when it is missing, so false means that it could not be made.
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
        // The name is taken by another file, which is kept: this download goes to a path that
        // carries its send time.
        const QString plain = m_targetPath;
        m_targetPath = receivedfiles::timeStampedPath(plain, receivedfiles::sendTimeSeconds(fileSendtime));
        qCDebug(lcTransfer).noquote() << "revcer realName " << plain << fileSendtime << m_targetPath;
    }
    // Chunks are appended, so whatever is still at the final path has to go first. This is the
    // earlier file of type "3", or an earlier one with the same time stamp.
    if (QFileInfo::exists(m_targetPath)) {
        QFile::remove(m_targetPath);
    }

    m_bytesWritten = 0;
    m_byteLimit = limit;
    m_fileReply = m_networkManager->get(oarequest::withoutCookies(m_url));
    m_fileReply->setReadBufferSize(downloadReadBufferBytes);
    connect(m_fileReply, &QNetworkReply::downloadProgress, this, &DownLoadManager::onDownloadProgress);
    connect(m_fileReply, &QNetworkReply::readyRead, this, &DownLoadManager::onReadyRead);
    connect(m_fileReply, &QNetworkReply::finished, this, &DownLoadManager::onFinished);
    connect(m_fileReply, &QNetworkReply::errorOccurred, this, &DownLoadManager::onError);
    connect(m_fileReply, &QNetworkReply::metaDataChanged, this, &DownLoadManager::onFileMetaData);
    // The front end gets back the name it passed in, not the cleaned one in m_fileName that goes
    // into the records.
    m_reportedName = fileName;
}

// Refuses a file by its announced length before its body is written; onReadyRead repeats the check
// with the bytes that really come.
void DownLoadManager::onFileMetaData() {
    // A signal from a reply that is no longer the current one must not touch the current download.
    if (m_idle || sender() != m_fileReply) {
        return;
    }
    if (announcedLength(m_fileReply) > m_byteLimit) {
        qCDebug(lcTransfer).noquote() << "__________"
                                      << "下载文件超过大小限制" << m_byteLimit;
        stopFileDownload();
    }
}

void DownLoadManager::onReadyRead() {
    if (m_idle || sender() != m_fileReply) {
        return;
    }
    // Waiting bytes count before they are written, so the file never grows past the limit. With a
    // limit of 65,536, 60,000 written and 6,000 waiting, the download stops and the 6,000 are not
    // written.
    if (m_bytesWritten + m_fileReply->bytesAvailable() > m_byteLimit) {
        qCDebug(lcTransfer).noquote() << "__________"
                                      << "下载文件超过大小限制" << m_byteLimit;
        stopFileDownload();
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
    // The order matters: with m_fileReply null, sender() already differs and reply->error() is not
    // reached. Errors are left to onError, which reports them.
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
    // Enters the file in the records that receivedFilePath and startExe search, under the cleaned
    // name, the send time and the uuid.
    FileIo().writeiniRevfilenotes(m_targetPath, m_fileName, m_sendTime, m_uuid);

    // The code tells the front end more than the HTTP status: a file of 2,097,152 bytes gives 300,
    // one byte more gives the status itself, such as 200.
    int code = status;
    if (target.size() <= kSmallFileLimit) {
        code = 300;
    }
    // Checked last, so it overrides the 300 of a small file.
    if (m_voice) {
        code = 666;
    }
    // Cleared before the signal: a receiver may start the next download from it, and clearing
    // afterwards would lose the new reply.
    m_fileReply = nullptr;
    reply->deleteLater();
    emit signalReplyFinished(code, m_reportedName, m_jid);
}

// The reply emits this before finished(); stopFileDownload then disconnects it, so a failure is
// reported once and onFinished does not run for it.
void DownLoadManager::onError(QNetworkReply::NetworkError code) {
    Q_UNUSED(code)
    if (sender() != m_fileReply || !m_fileReply) {
        return;
    }
    qCDebug(lcTransfer).noquote() << "__________" + m_fileReply->errorString();
    stopFileDownload();
}

// Ends the download as a failure. cancelDownload calls endFileDownload directly instead, because
// it reports with a signal of its own.
void DownLoadManager::stopFileDownload() {
    endFileDownload();
    emit signalDownloadError();
}

// Needs a current reply: m_fileReply is used without a check.
void DownLoadManager::endFileDownload() {
    m_idle = true;
    // Disconnected before abort(), which emits the error and finished signals itself; onError
    // would otherwise enter here again and report a second failure.
    disconnect(m_fileReply, nullptr, this, nullptr);
    m_fileReply->abort();
    // Deleted later, since this often runs inside one of the reply's own signals.
    m_fileReply->deleteLater();
    m_fileReply = nullptr;
    if (QFileInfo::exists(m_targetPath)) {
        QFile::remove(m_targetPath);
    }
}

// Starts a fetch that may run beside others. Success, failure, a passed limit and a cancel all end
// in the finished handler below, which cleans up and then calls done.
QNetworkReply* DownLoadManager::fetchInto(const QString& url, const QString& path, qint64 limit,
                                          void (DownLoadManager::*onReadyRead)(),
                                          const std::function<void(bool, bool)>& done) {
    QNetworkReply* reply = m_networkManager->get(oarequest::withoutCookies(url));
    reply->setReadBufferSize(downloadReadBufferBytes);
    Fetch fetch;
    fetch.path = path;
    fetch.limit = limit;
    // appendToOwnPath finds the path, limit and count here by the reply, and ignores replies that
    // have no entry.
    m_fetches.insert(reply, fetch);
    connect(reply, &QNetworkReply::readyRead, this, onReadyRead);
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit] {
        if (announcedLength(reply) > limit) {
            qCDebug(lcTransfer).noquote() << "__________"
                                          << "下载文件超过大小限制" << limit;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, path, done] {
        // Taken out before done runs, while the copy keeps the cancelled flag that done is given.
        const Fetch ended = m_fetches.take(reply);
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (!ok) {
            // What arrived of a failed fetch is no usable file (and would count as present later).
            QFile::remove(path);
        }
        // A later fetch may have taken over the member; only a pointer to this very reply is
        // cleared.
        if (m_pictureReply == reply) {
            m_pictureReply = nullptr;
        }
        if (m_msgFileReply == reply) {
            m_msgFileReply = nullptr;
        }
        reply->deleteLater();
        // downloadMsgFile passes no handler, so its fetches end without a signal.
        if (done) {
            done(ok, ended.cancelled);
        }
    });
    return reply;
}

void DownLoadManager::appendToOwnPath() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || !m_fetches.contains(reply)) {
        return;
    }
    // A reference into the hash: abort() can run the finished handler at once, which removes this
    // entry. Nothing may use it after an abort, so both branches below return immediately.
    Fetch& fetch = m_fetches[reply];
    if (fetch.written + reply->bytesAvailable() > fetch.limit) {
        qCDebug(lcTransfer).noquote() << "__________"
                                      << "下载文件超过大小限制" << fetch.path << fetch.limit;
        reply->abort();
        return;
    }
    const qint64 appended = appendAvailable(reply, fetch.path);
    if (appended < 0) {
        // A file with a chunk missing is no usable file; the aborted fetch removes it.
        qCDebug(lcTransfer).noquote() << "__________"
                                      << "写入文件失败" << fetch.path;
        reply->abort();
        return;
    }
    fetch.written += appended;
}

void DownLoadManager::onPictureReadyRead() {
    appendToOwnPath();
}

void DownLoadManager::onMsgReadyRead() {
    appendToOwnPath();
}

void DownLoadManager::downloadPicture(QString url, QString pictureName) {
    if (!oaserverorigin::isOaServer(QUrl(url, QUrl::TolerantMode))) {
        // A peer chooses the address: fetching it unasked would let anyone make the client call any host.
        qCDebug(lcTransfer).noquote() << "downloadPicture 图片不在OA服务器上，等待用户点击" << pictureName;
        // Queued, so the caller has returned before the failure is reported, as with a real
        // download.
        QMetaObject::invokeMethod(
            this, [this, pictureName] { emit signalPictureFinished(pictureName, false); },
            Qt::QueuedConnection);
        return;
    }
    fetchPicture(url, pictureName);
}

void DownLoadManager::downloadPictureOnClick(QString url, QString pictureName) {
    const QUrl address(url, QUrl::TolerantMode);
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")) {
        qCDebug(lcTransfer).noquote() << "downloadPictureOnClick 地址不可用" << pictureName;
        QMetaObject::invokeMethod(
            this, [this, pictureName] { emit signalPictureFinished(pictureName, false); },
            Qt::QueuedConnection);
        return;
    }
    fetchPicture(url, pictureName);
}

void DownLoadManager::fetchPicture(const QString& url, const QString& pictureName) {
    m_picturePath = pictureName;
    // A picture is written from its first byte: an earlier file at the path would corrupt it.
    if (QFileInfo(pictureName).isFile()) {
        QFile::remove(pictureName);
    }
    // Only the latest picture reply is kept here; earlier ones go on running through m_fetches.
    m_pictureReply =
        fetchInto(url, pictureName, deploymentsettings::pictureDownloadLimit(),
                  &DownLoadManager::onPictureReadyRead, [this, pictureName](bool ok, bool cancelled) {
                      // cancelDownload reports this case with signalDownloadCancelled, so no
                      // picture result follows.
                      if (cancelled) {
                          return;
                      }
                      if (ok && !pictureWithinLimits(pictureName)) {
                          // Refused before anything decodes it: a small file can hold a
                          // picture whose pixels fill gigabytes.
                          qCDebug(lcTransfer).noquote() << "__________"
                                                        << "图片尺寸超过限制或不是图片" << pictureName;
                          QFile::remove(pictureName);
                          ok = false;
                      }
                      emit signalPictureFinished(pictureName, ok);
                  });
}

bool DownLoadManager::pictureWithinLimits(QString strPath) {
    QImageReader reader(strPath);
    // Asks the reader for the size without decoding the pixels; a file that yields none is
    // refused.
    const QSize size = reader.size();
    // Multiplied in 64 bits: 50,000 by 50,000 is 2,500,000,000, which would overflow an int.
    return size.isValid() && !size.isEmpty() &&
           qint64(size.width()) * qint64(size.height()) <= deploymentsettings::picturePixelLimit();
}

bool DownLoadManager::cancelDownload(QString strUuidOrUrl) {
    // An empty key would match a running file download that was started without a uuid.
    if (strUuidOrUrl.isEmpty()) {
        return false;
    }
    bool cancelled = false;
    if (!m_idle && m_fileReply &&
        (m_uuid == strUuidOrUrl || m_url == QUrl(strUuidOrUrl, QUrl::TolerantMode))) {
        qCDebug(lcTransfer).noquote() << "cancelDownload 取消下载" << m_targetPath;
        endFileDownload();
        cancelled = true;
    }
    const QUrl url(strUuidOrUrl, QUrl::TolerantMode);
    // A copy of the keys, because abort() removes entries from m_fetches during the loop.
    const QList<QNetworkReply*> running = m_fetches.keys();
    for (QNetworkReply* reply : running) {
        if (reply->url() == url && !m_fetches[reply].cancelled) {
            qCDebug(lcTransfer).noquote() << "cancelDownload 取消下载" << m_fetches[reply].path;
            // Set before abort(), whose finished handler reads it to tell a cancel from a failure.
            m_fetches[reply].cancelled = true;
            reply->abort();
            cancelled = true;
        }
    }
    // One signal goes out for the key, even when it stopped several downloads.
    if (cancelled) {
        emit signalDownloadCancelled(strUuidOrUrl);
    }
    return cancelled;
}

QString DownLoadManager::receivedFilePath(QString strFileName, QString strSendtime, QString uuid) {
    return FileIo().readiniRevfilenotes(strFileName, strSendtime, uuid);
}

// Returns the folder in each case, also when nothing could be fetched, and does not wait for a
// fetch it starts.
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
        m_msgFileReply = fetchInto(url, m_msgFilePath, deploymentsettings::fileDownloadLimit(),
                                   &DownLoadManager::onMsgReadyRead);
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
    // The first ten digits are the seconds: "1234567890123", in milliseconds, becomes 1234567890.
    // Text that is no number gives 0, the month of the epoch.
    const qint64 seconds = strfileSendtime.left(10).toLongLong();
    return receivedfiles::fileMonthFolder(QDateTime::fromSecsSinceEpoch(seconds)) + QLatin1Char('/');
}
