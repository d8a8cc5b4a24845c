#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QProcess;

// Fetches received files into the monthly cache folders, pictures to paths the front end gives,
// and opens received and sent files or their folders.
class DownLoadManager : public QObject {
    Q_OBJECT
public:
    static DownLoadManager* getInstance();
    explicit DownLoadManager(QObject* parent = nullptr);

    // One file download at a time; a call while one is in progress is ignored.
    Q_INVOKABLE void downloadFile(QString url, QString fileName, QString fileType, QString fileSendtime,
                                  QString jid, QString uuid);
    Q_INVOKABLE void downloadPicture(QString url, QString pictureName);
    Q_INVOKABLE bool isDirExist(QString fullPath);
    Q_INVOKABLE QString strGetFilePath(QString strFileType);
    Q_INVOKABLE QString getDownloadPath(QString strfileSendtime);

    Q_INVOKABLE void startExe(QString strExe, QString strFilePath, QString strfileSendtime,
                              bool bIsfilepath = false, QString uuid = QString());
    Q_INVOKABLE void startSendfileExe(QString strFilePath, bool bIsfilepath = false);
    Q_INVOKABLE void startExploreExe(QString strExe, QString strFileName, QString url);

    // Fetches a message file into this month's file folder unless it is there; returns that folder.
    QString downloadMsgFile(QString url, QString name);
    // How long a download may go without receiving anything before it fails.
    void setStallTimeout(int msecs);

signals:
    void signalDownloadProcess(qlonglong bytesReceived, qlonglong bytesTotal);
    void signalReplyFinished(int iCode, QString strFileName, QString strJid);
    void signalDownloadError();
    // A picture download ended; bSuccess is false when it failed and nothing was kept at the path.
    void signalPictureFinished(QString strPictureName, bool bSuccess);

private slots:
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onReadyRead();
    void onFinished();
    void onError(QNetworkReply::NetworkError code);
    // Each picture or message-file download appends its own reply's data to its own path.
    void onPictureReadyRead();
    void onMsgReadyRead();

private:
    void stopFileDownload();
    QNetworkReply* fetchInto(const QString& url, const QString& path, void (DownLoadManager::*onReadyRead)());
    void appendToOwnPath();

    static DownLoadManager* m_instance;

    QNetworkAccessManager* m_networkManager;
    QString m_jid;
    QNetworkReply* m_fileReply = nullptr;
    QNetworkReply* m_pictureReply = nullptr;
    QNetworkReply* m_msgFileReply = nullptr;
    QUrl m_url;
    QString m_fileName;
    QString m_targetPath;
    QString m_reportedName;
    QString m_sendTime;
    QString m_uuid;
    QString m_picturePath;
    QString m_msgFilePath;
    QProcess* m_process;
    bool m_idle = true;
    bool m_voice = false;
    qint64 m_bytesWritten = 0;  // by the current file download, to tell its file from a replaced one
};
