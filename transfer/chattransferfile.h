#pragma once

#include <QObject>
#include <QString>

// The upload facade of the front end: one worker per upload, whose reports it passes on unchanged.
class ChatTransferFile : public QObject {
    Q_OBJECT
public:
    static ChatTransferFile* getInstance();

    // Starts one upload; always true, also when the worker refuses to start.
    Q_INVOKABLE bool start(QString strAddr, QString strFilePath, QString strJessionId, QString strUid);
    Q_INVOKABLE QString strGetUuid();
    Q_INVOKABLE uint iGetTime();
    Q_INVOKABLE void setStrJessionId(QString strJessionId);

signals:
    void sigReplyMessage(int msgType, int iMsgCode, QString strMsg, QString userid, QString strfilepath);
    void sigSendFileData(qlonglong bytesSent, qlonglong bytesTotal, QString struid, QString strfilepath);

private slots:
    void filetranFinished(int msgType, int iMsgCode, QString strMsg, QString userid, QString strfilepath);
    void filesendfileProgress(qlonglong bytesSent, qlonglong bytesTotal, QString struid, QString strfilepath);
    void onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

private:
    explicit ChatTransferFile(QObject* parent = nullptr);
    static ChatTransferFile* m_instance;
};
