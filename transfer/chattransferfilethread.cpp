/*
 * Carries one file upload from opening the file to sorting the server's answer into success,
 * refusal, failure or cancellation. The setters have to run before start(), which opens the file,
 * wraps it in a streaming body and posts it; progress is then relayed until replyFinished() reads
 * the answer, emits the outcome and schedules the object's deletion. An object therefore serves a
 * single upload. If start() returns false, no request exists and the caller has to release the
 * object.
 */
#include "transfer/chattransferfilethread.h"
#include "transfer/logging.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include "local/dialogs.h"
#include "transfer/uploadbody.h"
#include "transfer/uploadnetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"

ChatTransferFileThread::ChatTransferFileThread(QObject* parent)
    : QObject(parent),
      strAddr(QStringLiteral(" ")),
      strFilePath(QStringLiteral(" ")),
      m_networkManager(new UploadNetworkManager()) {
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &ChatTransferFileThread::replyFinished);
}

ChatTransferFileThread::~ChatTransferFileThread() {
    // The manager was created without a parent, so it has to be deleted by hand.
    delete m_networkManager;
}

void ChatTransferFileThread::setServerAddr(QString strAddr) {
    this->strAddr = strAddr;
}

void ChatTransferFileThread::setPostFilePath(QString strFilePath) {
    this->strFilePath = strFilePath;
}

void ChatTransferFileThread::setStrJessionId(QString strJessionId) {
    this->strJessionId = strJessionId;
}

void ChatTransferFileThread::setUserid(QString struid) {
    this->struid = struid;
}

QString ChatTransferFileThread::strGetUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

uint ChatTransferFileThread::iGetTime() {
    return uint(QDateTime::currentSecsSinceEpoch());
}

bool ChatTransferFileThread::start() {
    if (strFilePath.isEmpty() || strAddr.isEmpty()) {
        return false;
    }
    m_file.setFileName(strFilePath);
    qCDebug(lcTransfer).noquote() << "上传文件名字" << strFilePath;
    // Opening comes first, and a path that cannot be opened or names a folder is refused with a
    // message box before any request is made.
    if (!m_file.open(QIODevice::ReadOnly) || !m_file.exists() || QFileInfo(strFilePath).isDir()) {
        Dialogs::current().about(nullptr, QStringLiteral("错误提示"),
                                 strFilePath + QStringLiteral("文件是空文件或是文件夹"));
        m_file.close();
        return false;
    }

    // The body streams the file from disk; the logged steps mark where its pieces are laid out.
    qCDebug(lcTransfer).noquote() << "准备上传1";
    qCDebug(lcTransfer).noquote() << "准备上传2";
    // The body reads through m_file while the request runs, so the file stays open until
    // replyFinished() closes it.
    m_body = new UploadBody(strFilePath, &m_file, this);
    m_body->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    qCDebug(lcTransfer).noquote() << "准备上传3";

    QNetworkRequest request = oarequest::withSessionCookie(strAddr, strJessionId);
    request.setRawHeader("Content-Type",
                         QByteArrayLiteral("multipart/form-data; boundary=") + UploadBody::boundary);
    request.setRawHeader("Content-Length", QByteArray::number(m_body->size()));

    qCDebug(lcTransfer).noquote() << "开始上传post";
    m_reply = m_networkManager->post(request, m_body);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &ChatTransferFileThread::onUploadProgress);
    return true;
}

void ChatTransferFileThread::setStallTimeout(int msecs) {
    // The manager applies its timeout to requests posted afterwards, so this has no effect on an
    // upload already started.
    m_networkManager->setTransferTimeout(msecs);
}

bool ChatTransferFileThread::cancel() {
    if (!m_reply || m_reply->isFinished()) {
        return false;
    }
    qCDebug(lcTransfer).noquote() << "取消上传" << strFilePath;
    // The flag has to be set before abort(), which may emit finished and so run replyFinished()
    // before it returns; the outcome would then be reported as a failure.
    m_cancelled = true;
    m_reply->abort();
    return true;
}

void ChatTransferFileThread::onUploadProgress(qint64 bytesSent, qint64 bytesTotal) {
    qCDebug(lcTransfer).noquote() << "onUploadProgress:" << bytesSent << bytesTotal;
    // Reports with a zero count or total are dropped, so listeners can divide by the total.
    if (bytesSent == 0 || bytesTotal == 0) {
        return;
    }
    qCDebug(lcTransfer).noquote() << "onUploadProgress1:" << bytesSent << bytesTotal;
    emit sigSendFileData(bytesSent, bytesTotal, struid, strFilePath);
}

void ChatTransferFileThread::replyFinished(QNetworkReply* reply) {
    const QByteArray body = replylimit::readBody(reply);
    qCDebug(lcTransfer).noquote() << "ChatTransferFile _group ba" << replylimit::logExcerpt(body);

    bool replied = false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty or cut-off answer fails to parse and leaves replied false, as does any JSON that is
    // not an object with status "ok".
    if (error.error != QJsonParseError::NoError) {
        qCDebug(lcTransfer).noquote() << "error:" << error.errorString();
    } else if (!document.isObject()) {
        qCDebug(lcTransfer).noquote() << "error, shoud json object";
    } else {
        const QJsonObject object = document.object();
        if (object.contains(QLatin1String("status")) &&
            object.value(QLatin1String("status")).toString() == QLatin1String("ok")) {
            // The type follows from the keys present: file_height gives 2, otherwise voice_time
            // gives 3, otherwise 1. With both keys, file_height wins.
            int msgType = 1;
            if (object.contains(QLatin1String("file_height"))) {
                msgType = 2;
            } else if (object.contains(QLatin1String("voice_time"))) {
                msgType = 3;
            }
            emit sigReplyMessage(msgType, 0, oarequest::replyText(body), struid, strFilePath);
            replied = true;
        }
    }
    m_file.close();
    // Cancellation is checked first, so an aborted upload is not also reported as refused or
    // failed.
    if (m_cancelled) {
        emit sigUploadCancelled(struid, strFilePath);
    } else if (!replied) {
        if (oarequest::serverAnswered(reply)) {
            emit sigUploadRefused(struid, oarequest::replyText(body));
        }
        emit sigUploadFailed(struid, strFilePath);
    }
    reply->deleteLater();
    m_reply = nullptr;
    // Deletion is deferred because this slot runs inside a signal of the manager that the
    // destructor deletes.
    deleteLater();
}
