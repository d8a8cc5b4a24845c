#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class ChatTransferFileThread;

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
    // Stops the running upload of that uid: its connection and file are closed and sigUploadCancelled
    // reports it. False when no upload of that uid runs.
    Q_INVOKABLE bool cancelUpload(QString strUid);

    // Asks for a file to send (msgType 2: a picture) in the client's language, starting in the folder of
    // the path last chosen in a file dialog or else the documents folder, and remembers the choice.
    // Returns the chosen path, or the empty text when the dialog was cancelled.
    Q_INVOKABLE QString chooseFile(int msgType);

    // How long an upload started afterwards may go without any byte moving before it fails.
    void setStallTimeout(int msecs);

signals:
    void sigReplyMessage(int msgType, int iMsgCode, QString strMsg, QString userid, QString strfilepath);
    void sigSendFileData(qlonglong bytesSent, qlonglong bytesTotal, QString struid, QString strfilepath);
    // An upload that ended without a reply the front end can use (network failure, silence past the idle
    // limit, an answer that is no successful upload).
    void sigUploadFailed(QString struid, QString strfilepath);
    void sigUploadCancelled(QString struid, QString strfilepath);
    // What the server answered to an upload it did not take (e.g. a lost session), just before
    // sigUploadFailed for it.
    void sigUploadRefused(QString struid, QString strMsg);

private slots:
    void filetranFinished(int msgType, int iMsgCode, QString strMsg, QString userid, QString strfilepath);
    void filesendfileProgress(qlonglong bytesSent, qlonglong bytesTotal, QString struid, QString strfilepath);
    void onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

private:
    explicit ChatTransferFile(QObject* parent = nullptr);
    static ChatTransferFile* m_instance;

    QHash<QString, QPointer<ChatTransferFileThread>> m_running;  // by uid
    int m_stallTimeoutMs;
};
