#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkReply>

#include "transfer/httpresponseparser.h"

class QTcpSocket;

// A POST on a connection of its own: the request head, then the body read from its device in large
// blocks straight into the socket, then the response. The framework's HTTP layer hands the body from
// thread to thread in 16 KiB pieces, which caps large uploads far below what loopback and LAN carry.
// Upload progress is reported at most every 100 ms and once at the end, as the framework does. With a
// transfer timeout on the request, a connection on which nothing moves for that long fails.
class DirectPostReply : public QNetworkReply {
    Q_OBJECT
public:
    // Whether a post of this request and body can take this way: http or https without user info or
    // redirect following, and a random-access body device open for reading.
    static bool handles(const QNetworkRequest& request, QIODevice* body);

    // body must stay open until finished(); it is read from its current position to its end.
    DirectPostReply(const QNetworkRequest& request, QIODevice* body, QObject* parent = nullptr);

    void abort() override;
    qint64 bytesAvailable() const override;
    void ignoreSslErrors() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    void sendHead();
    void sendBody();
    // Body bytes handed to the socket and not yet passed on to the system.
    qint64 bytesWaiting() const;
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void finishWithResponse();
    void fail(NetworkError code, const QString& text);
    void finish();

    void watchForStall(int timeoutMs);

    QTcpSocket* m_socket;
    QIODevice* m_body;
    qint64 m_bodySize;
    qint64 m_bodyRead = 0;
    qint64 m_written = 0;
    qint64 m_reported = 0;
    QByteArray m_head;
    bool m_headSent = false;
    QByteArray m_block;
    QElapsedTimer m_sinceProgress;
    HttpResponseParser m_response;
    QByteArray m_content;
    qint64 m_readPos = 0;
};
