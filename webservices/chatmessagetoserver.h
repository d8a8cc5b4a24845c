#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Posts the fixed message form to the OA server and hands the reply text back.
class ChatMessageToServer : public QObject {
    Q_OBJECT
public:
    explicit ChatMessageToServer(QObject* parent = nullptr);
    static ChatMessageToServer* getInstance();

    Q_INVOKABLE void sendMsgServer(QString cookie, QString strSeverAddress);

public slots:
    void replyFinished(QNetworkReply* reply);

signals:
    void sigReplyMessage(QString strMsg);

private:
    static ChatMessageToServer* m_instance;

    QNetworkAccessManager* m_pManager;
};
