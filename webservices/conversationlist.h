#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Fetches the list of conversations from the OA server. A request that got no answer from the server
// (cancelled on the way, refused, dropped, not HTTP) is repeated with growing pauses, a few times at most.
class ConversationList : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRepetitions = 5;
    static constexpr int kFirstRepetitionDelayMs = 1000;

    explicit ConversationList(QObject* parent = nullptr);
    static ConversationList* getInstance();

    Q_INVOKABLE void getConversationList(QString cookie, QString strSeverAddress);

    // The pause before the first repetition; each further one doubles it.
    void setFirstRepetitionDelay(int milliseconds) { m_iFirstDelayMs = milliseconds; }

public slots:
    void replyFinished(QNetworkReply* reply);

signals:
    void sigReplyMessage(QString strMsg);

private:
    void sendRequest();

    static ConversationList* m_instance;

    QNetworkAccessManager* m_pManager;
    QString cookie;   // of the last request
    QString address;  // of the last request
    QTimer* m_pRepeatTimer;
    int m_iRepetitions = 0;  // since the last call from outside
    int m_iFirstDelayMs = kFirstRepetitionDelayMs;
};
