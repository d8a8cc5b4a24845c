#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches stored messages from the OA server; decodes hex-encoded message text.
class ChatMessageFromServer : public QObject {
    Q_OBJECT
public:
    explicit ChatMessageFromServer(QObject* parent = nullptr);
    static ChatMessageFromServer* getInstance();

    Q_INVOKABLE void getMsgServer(QString cookie, QString strSeverAddress);
    // The text that the hex digit pairs of strText encode, up to the first NUL, as UTF-8.
    // Characters other than hex digits are skipped.
    Q_INVOKABLE QString strHexToText(QString strText);

public slots:
    void replyFinished(QNetworkReply* reply);

signals:
    void sigReplyMessage(QString strMsg);

private:
    static ChatMessageFromServer* m_instance;

    QNetworkAccessManager* m_pManager;
};
