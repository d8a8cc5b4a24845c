#pragma once

#include <QObject>
#include <QString>

#include "webservices/taggedrequests.h"

class QNetworkReply;

// Fetches a user's information and sends the personal signature. Every reply carries the flag of the most
// recent call, whichever request it answers.
class ChatGetUserInfo : public QObject {
    Q_OBJECT
public:
    explicit ChatGetUserInfo(QObject* parent = nullptr);
    static ChatGetUserInfo* getInstance();

    Q_INVOKABLE void getUserInfo(QString cookie, QString strSeverAddress, int flag);
    // The arguments are the other way round: cookie is the request URL, strSeverAddress the session id.
    Q_INVOKABLE void sendSignatureToServer(QString cookie, QString strSeverAddress, int flag);

public slots:
    void replyFinished(QNetworkReply* reply);

signals:
    void sigReplyMessage(QString strMsg, int flag);

private:
    static ChatGetUserInfo* m_instance;

    TaggedRequests m_requests;  // the flag of the most recent call
};
