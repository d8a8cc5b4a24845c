/*
 * Hands each upload to a worker of its own and relays the worker's signals to whoever listens on
 * the single instance. start() wires, configures and launches the worker, and m_running keeps a
 * guarded pointer to it by uid so that cancelUpload() can reach it. Workers delete themselves, so
 * the map does not own them and is tidied when they are destroyed. The file dialog and its
 * remembered path are independent of the uploads.
 */
#include "transfer/chattransferfile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

#include "local/datapaths.h"
#include "local/dialogs.h"
#include "local/fileio.h"
#include "local/processwide.h"

#include "transfer/chattransferfilethread.h"
#include "transfer/stalltimeout.h"

ChatTransferFile* ChatTransferFile::m_instance = nullptr;

ChatTransferFile::ChatTransferFile(QObject* parent)
    : QObject(parent), m_stallTimeoutMs(kTransferStallTimeoutMs) {}

ChatTransferFile* ChatTransferFile::getInstance() {
    return createOnce(m_instance, [] { return new ChatTransferFile(); });
}

bool ChatTransferFile::start(QString strAddr, QString strFilePath, QString strJessionId, QString strUid) {
    auto* worker = new ChatTransferFileThread();
    connect(worker, &ChatTransferFileThread::sigReplyMessage, this, &ChatTransferFile::filetranFinished);
    connect(worker, &ChatTransferFileThread::sigSendFileData, this, &ChatTransferFile::filesendfileProgress);
    worker->setStrJessionId(strJessionId);
    worker->setPostFilePath(strFilePath);
    worker->setServerAddr(strAddr);
    worker->setUserid(strUid);
    worker->setStallTimeout(m_stallTimeoutMs);
    connect(worker, &ChatTransferFileThread::sigUploadFailed, this, &ChatTransferFile::sigUploadFailed);
    connect(worker, &ChatTransferFileThread::sigUploadRefused, this, &ChatTransferFile::sigUploadRefused);
    connect(worker, &ChatTransferFileThread::sigUploadCancelled, this, &ChatTransferFile::sigUploadCancelled);
    if (!worker->start()) {
        // A worker that refused to start never gets a reply, which is where it would otherwise
        // release itself, so it is released here.
        worker->deleteLater();
        return true;
    }
    m_running.insert(strUid, worker);
    // Starting a second upload with the same uid overwrites the first one's entry. When the first
    // worker then dies, the entry points to the live second one and must stay; only an entry whose
    // pointer has become null is removed.
    connect(worker, &QObject::destroyed, this, [this, strUid] {
        if (m_running.value(strUid).isNull()) {
            m_running.remove(strUid);
        }
    });
    return true;
}

bool ChatTransferFile::cancelUpload(QString strUid) {
    // The entry is taken out whatever cancel() answers, so a repeated call for the same uid
    // returns false.
    const QPointer<ChatTransferFileThread> worker = m_running.take(strUid);
    return worker && worker->cancel();
}

QString ChatTransferFile::chooseFile(int msgType) {
    const bool picture = msgType == 2;
    FileIo settings;
    const QString remembered =
        settings.readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("filepath"));
    // A remembered "/home/a/pic.png" opens the dialog in "/home/a"; if that folder is gone, the
    // documents folder is used instead.
    QString folder = QFileInfo(remembered).absolutePath();
    if (remembered.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = datapaths::documentsFolder();
    }
    const QString chosen = Dialogs::current().getOpenFileName(
        nullptr, picture ? tr("选择图片") : tr("选择文件"), folder,
        picture ? tr("图片 (*.png *.jpg *.jpeg *.bmp *.gif)") : tr("所有文件 (*)"));
    if (!chosen.isEmpty()) {
        settings.writeinifilepath(chosen);
    }
    return chosen;
}

void ChatTransferFile::setStallTimeout(int msecs) {
    m_stallTimeoutMs = msecs;
}

QString ChatTransferFile::strGetUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

uint ChatTransferFile::iGetTime() {
    return uint(QDateTime::currentSecsSinceEpoch());
}

void ChatTransferFile::setStrJessionId(QString strJessionId) {
    Q_UNUSED(strJessionId)
}

void ChatTransferFile::filetranFinished(int msgType, int iMsgCode, QString strMsg, QString userid,
                                        QString strfilepath) {
    emit sigReplyMessage(msgType, iMsgCode, strMsg, userid, strfilepath);
}

void ChatTransferFile::filesendfileProgress(qlonglong bytesSent, qlonglong bytesTotal, QString struid,
                                            QString strfilepath) {
    emit sigSendFileData(bytesSent, bytesTotal, struid, strfilepath);
}

void ChatTransferFile::onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal) {
    Q_UNUSED(bytesSent)
    Q_UNUSED(bytesTotal)
}
