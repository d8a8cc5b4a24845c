#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// An HTTP server on 127.0.0.1 that misbehaves on purpose, for every request it gets.
class HostileHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Flood,    // a 200 head, then body bytes without end (up to the cap), then the connection closes
        Stall,    // a 200 head announcing more than it sends, then silence with the connection open
        Silent,   // reads the whole request and never answers
        Trickle,  // a 200 head without a length, then one body byte every 100 ms without end
    };

    explicit HostileHttpServer(Mode mode, QObject* parent = nullptr);

    bool start();
    QString url(const QString& path) const;  // "http://127.0.0.1:<port>" + path

    // Flood: the Content-Length to announce (-1: none); the bytes sent before it gives up.
    void setAnnouncedLength(qint64 bytes) { m_announced = bytes; }
    void setCap(qint64 bytes) { m_cap = bytes; }
    // Stall: the body bytes sent before the silence.
    void setStallAfter(qint64 bytes) { m_stallAfter = bytes; }
    // What a reply starts with after its status line's headers (for example a content type).
    void setBody(const QByteArray& firstBytes) { m_firstBytes = firstBytes; }

    int requestCount() const { return m_requests; }
    qint64 bodyBytesSent() const { return m_sent; }
    qint64 bytesReceived() const { return m_received; }
    // Connections the client still holds open.
    int openConnections() const { return m_open; }

private:
    void answer(QTcpSocket* socket);
    void pump(QTcpSocket* socket);

    QTcpServer* m_server;
    Mode m_mode;
    qint64 m_announced = -1;
    qint64 m_cap = qint64(1) << 30;
    qint64 m_stallAfter = 400;
    QByteArray m_firstBytes;
    int m_requests = 0;
    int m_open = 0;
    qint64 m_sent = 0;
    qint64 m_received = 0;
};
