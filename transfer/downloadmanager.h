#pragma once

#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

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
    // The same with the size the file's message announces: more than that (and a small margin) fails.
    Q_INVOKABLE void downloadFileOfSize(QString url, QString fileName, QString fileType, QString fileSendtime,
                                        QString jid, QString uuid, qlonglong announcedSize);
    // Fetches only from the OA server itself; a picture from elsewhere fails at once (queued report).
    Q_INVOKABLE void downloadPicture(QString url, QString pictureName);
    // Fetches from any http(s) address, for a picture the user clicked to load.
    Q_INVOKABLE void downloadPictureOnClick(QString url, QString pictureName);
    // Whether the picture at strPath may be decoded: an image within the pixel limit.
    Q_INVOKABLE bool pictureWithinLimits(QString strPath);
    // Stops the file download of that message uuid, or any picture or message-file download of that
    // address; the partial file is removed and signalDownloadCancelled reports it. False when none ran.
    Q_INVOKABLE bool cancelDownload(QString strUuidOrUrl);
    // Where the received file of a message lies, when the received-file records know it and it still
    // exists; empty otherwise.
    Q_INVOKABLE QString receivedFilePath(QString strFileName, QString strSendtime, QString uuid);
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
    // A download stopped by cancelDownload; the key it was cancelled by.
    void signalDownloadCancelled(QString strUuidOrUrl);
    // A file or folder to be opened is missing, or no program took it.
    void signalOpenFailed(QString strPath);

private slots:
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onReadyRead();
    void onFinished();
    void onError(QNetworkReply::NetworkError code);
    // Each picture or message-file download appends its own reply's data to its own path.
    void onPictureReadyRead();
    void onMsgReadyRead();

private:
    // A picture or message-file download in flight.
    struct Fetch {
        QString path;
        qint64 limit = 0;
        qint64 written = 0;
        bool cancelled = false;
    };

    void startFileDownload(const QString& url, const QString& fileName, const QString& fileType,
                           const QString& fileSendtime, const QString& jid, const QString& uuid,
                           qint64 limit);
    void onFileMetaData();
    void stopFileDownload();
    void endFileDownload();
    // done(ok, cancelled) runs once the fetch has ended, after a failed one's file was removed.
    QNetworkReply* fetchInto(const QString& url, const QString& path, qint64 limit,
                             void (DownLoadManager::*onReadyRead)(),
                             const std::function<void(bool, bool)>& done = {});
    void fetchPicture(const QString& url, const QString& pictureName);
    void appendToOwnPath();
    // Opens a file, or with folder the folder that holds it; signalOpenFailed when that cannot be done.
    void openOrReport(const QString& path, bool folder);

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
    qint64 m_byteLimit = 0;     // of the current file download
    QHash<QNetworkReply*, Fetch> m_fetches;
};
