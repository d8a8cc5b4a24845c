#pragma once

#include <QString>
#include <QThread>

class QNetworkReply;

// Asks the OA server for the newest desktop package and hands over to the updater when the front end
// decides to update. A thread class by descent only: all work runs on the caller's thread.
class GetClientversion : public QThread {
    Q_OBJECT
public:
    explicit GetClientversion(QObject* parent = nullptr);

    Q_INVOKABLE void getClientversionfromSever(QString strUrl);
    // Starts "iupdate.exe" beside the program with the version and the download address, then quits;
    // without an updater that starts, the client stays and reports sigUpdaterNotStarted.
    Q_INVOKABLE void openIpdatapress(QString strUrl, QString strVersion);

public slots:
    void replyFinished(QNetworkReply* reply);

signals:
    void sigGetVersionSuccess(QString strVersion, QString strfiledownUrl);
    void sigGetVersionErr();
    // The updater could not be started; the package is still at strUrl.
    void sigUpdaterNotStarted(QString strUrl, QString strVersion);
};
