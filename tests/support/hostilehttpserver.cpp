/*
 * Accepts connections on a local port chosen by the system and reacts once per connection, as soon
 * as the blank line ending a request's headers has arrived. Incoming data collects in a property
 * of its socket, answer() sends what the mode asks for, and in Flood mode pump() continues from
 * each bytesWritten signal. The byte and request counters are shared by all connections.
 */
#include "support/hostilehttpserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kWriteAhead = 1024 * 1024;
const char* const kAnsweredProperty = "hostileAnswered";

}  // namespace

HostileHttpServer::HostileHttpServer(Mode mode, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_mode(mode) {
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++m_open;
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_open;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll();
                m_received += data.size();
                socket->setProperty("hostileRequest",
                                    socket->property("hostileRequest").toByteArray() + data);
                // The collected data is searched, not the latest piece, so a blank line split
                // between two packets is still found. The flag keeps a request body that arrives
                // later from causing a second answer.
                if (!socket->property(kAnsweredProperty).toBool() &&
                    socket->property("hostileRequest").toByteArray().contains("\r\n\r\n")) {
                    socket->setProperty(kAnsweredProperty, true);
                    ++m_requests;
                    answer(socket);
                }
            });
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        }
    });
}

bool HostileHttpServer::start() {
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString HostileHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()) + path;
}

void HostileHttpServer::answer(QTcpSocket* socket) {
    if (m_mode == Mode::Silent) {
        return;
    }
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (m_mode == Mode::Stall) {
        // Larger than what is sent for any stall length from 0 up: 400 sent bytes are announced as
        // 2600.
        head += "Content-Length: " + QByteArray::number(m_stallAfter * 4 + 1000) + "\r\n";
    } else if (m_announced >= 0) {
        head += "Content-Length: " + QByteArray::number(m_announced) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (m_mode == Mode::Stall) {
        const QByteArray body = (m_firstBytes + QByteArray(int(m_stallAfter), 's')).left(int(m_stallAfter));
        socket->write(body);
        m_sent += body.size();
        return;
    }
    socket->write(m_firstBytes);
    m_sent += m_firstBytes.size();
    if (m_mode == Mode::Trickle) {
        // The socket owns the timer, so the dripping ends when the socket is deleted.
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [this, socket] {
            socket->write("t");
            ++m_sent;
        });
        drip->start(100);
        return;
    }
    pump(socket);
}

void HostileHttpServer::pump(QTcpSocket* socket) {
    if (m_mode != Mode::Flood || !socket->property(kAnsweredProperty).toBool() ||
        socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    const QByteArray chunk(int(kChunk), 'f');
    // Stops queuing at 1 MiB unsent, so a slow reader does not make the buffer grow up to the cap.
    // Whole chunks are written: with no first bytes, a cap of 100000 ends at 131072.
    while (m_sent < m_cap && socket->bytesToWrite() < kWriteAhead) {
        socket->write(chunk);
        m_sent += chunk.size();
    }
    if (m_sent >= m_cap && socket->bytesToWrite() == 0) {
        socket->disconnectFromHost();
    }
}
