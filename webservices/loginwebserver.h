#pragma once

#include <QString>
#include <QThread>

class QNetworkAccessManager;
class QNetworkReply;

// Sends the web login whose URL the front end composed and hands the raw reply text back.
// A thread class by descent only: requests are issued on the caller's thread.
class LoginWebServer : public QThread {
    Q_OBJECT
public:
    explicit LoginWebServer(QObject* parent = nullptr);
    static LoginWebServer* getInstance();

    Q_INVOKABLE void loginWebServer(QString strUrl);
    Q_INVOKABLE void quitThread();
    // Clears the cookies of the default web-engine profile.
    Q_INVOKABLE void deleteSeseions();

    void run() override;

public slots:
    void replyFinished(QNetworkReply* reply);

signals:
    void sigReplyMessage(QString strMsg);
    void sigLoginWebServerErrorMessage();

private:
    static LoginWebServer* m_instance;

    QNetworkAccessManager* m_pManager = nullptr;  // the last request's own manager
    QNetworkReply* m_pReply = nullptr;            // the last request's reply
    QString strUrl;
    bool m_bRequestPending = true;
};
