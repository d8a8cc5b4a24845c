#include "transfer/chattransferfile.h"

#include <QDateTime>
#include <QUuid>

#include "transfer/chattransferfilethread.h"

ChatTransferFile* ChatTransferFile::m_instance = nullptr;

ChatTransferFile::ChatTransferFile(QObject* parent) : QObject(parent) {}

ChatTransferFile* ChatTransferFile::getInstance() {
    if (!m_instance) {
        m_instance = new ChatTransferFile();
    }
    return m_instance;
}

bool ChatTransferFile::start(QString strAddr, QString strFilePath, QString strJessionId, QString strUid) {
    auto* worker = new ChatTransferFileThread();
    connect(worker, &ChatTransferFileThread::sigReplyMessage, this, &ChatTransferFile::filetranFinished);
    connect(worker, &ChatTransferFileThread::sigSendFileData, this, &ChatTransferFile::filesendfileProgress);
    worker->setStrJessionId(strJessionId);
    worker->setPostFilePath(strFilePath);
    worker->setServerAddr(strAddr);
    worker->setUserid(strUid);
    if (!worker->start()) {
        worker->deleteLater();
    }
    return true;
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
