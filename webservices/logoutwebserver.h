#pragma once

#include <QObject>
#include <QString>

#include "webservices/taggedrequests.h"

class QNetworkReply;

// Ends the web session and reports a logout that the OA server confirmed.
class LogoutWebServer : public QObject {
    Q_OBJECT
public:
    explicit LogoutWebServer(QObject* parent = nullptr);
    static LogoutWebServer* getInstance();

    // bFlag only travels to the confirmation, so the front end can tell what the logout was for.
    Q_INVOKABLE void logoutServer(QString strSever, QString strJessionId, int bFlag);

public slots:
    void replyFinished(QNetworkReply* reply);

signals:
    void sigReplyMessage(QString strMsg, int bFlag);

private:
    static LogoutWebServer* m_instance;

    TaggedRequests m_requests;  // the bFlag of the most recent call
};
