#pragma once

#include <QFile>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class UploadBody;

// One upload: posts the file as a multipart body with the session cookie and classifies the reply.
// Runs on the caller's thread; releases itself once the reply has been handled.
class ChatTransferFileThread : public QObject {
    Q_OBJECT
public:
    explicit ChatTransferFileThread(QObject* parent = nullptr);
    ~ChatTransferFileThread() override;

    Q_INVOKABLE void setServerAddr(QString strAddr);
    Q_INVOKABLE void setPostFilePath(QString strFilePath);
    Q_INVOKABLE void setStrJessionId(QString strJessionId);
    Q_INVOKABLE void setUserid(QString struid);
    // False when it refused to start; true when the request was issued.
    Q_INVOKABLE bool start();
    Q_INVOKABLE QString strGetUuid();
    Q_INVOKABLE uint iGetTime();
    void setStallTimeout(int msecs);
    // Aborts the request in flight; false when none is.
    bool cancel();

signals:
    void sigReplyMessage(int msgType, int iMsgCode, QString strMsg, QString userid, QString strFilePath);
    void sigSendFileData(qlonglong bytesSent, qlonglong bytesTotal, QString strUid, QString strfilepath);
    void sigUploadFailed(QString strUid, QString strfilepath);
    void sigUploadCancelled(QString strUid, QString strfilepath);
    // The server's answer to an upload it did not take, just before sigUploadFailed.
    void sigUploadRefused(QString strUid, QString strMsg);

private slots:
    void replyFinished(QNetworkReply* reply);
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);

private:
    QString strAddr;
    QString strFilePath;
    QString strJessionId;
    QNetworkAccessManager* m_networkManager;
    QNetworkReply* m_reply = nullptr;
    QFile m_file;
    QString struid;
    UploadBody* m_body = nullptr;
    bool m_cancelled = false;
};
