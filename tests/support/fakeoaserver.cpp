/*
 * A small HTTP server on the local host for tests. It collects bytes per socket until a request is
 * complete, records and announces it, and then picks a reply, which can be delayed, dropped, cut
 * short or streamed from a file. It works through the event loop of its own thread, so a test that
 * blocks that thread without processing events gets no answer. The fixture at the end gives each
 * test a fresh server.
 */
#include "support/fakeoaserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "tools/devoa/requesthead.h"

// Parsing state of one socket. buffer may already hold the start of the next request;
// remainingBody counts the body bytes still to come and has meaning only while haveHeaders is
// true.
struct FakeOaServer::Connection {
    QByteArray buffer;
    FakeOaRequest request;
    bool haveHeaders = false;
    qint64 remainingBody = 0;
};

QByteArray FakeOaRequest::header(const QByteArray& name) const {
    return devoa::headerValue(headers, name);
}

FakeOaReply FakeOaReply::withBody(const QByteArray& body, const QByteArray& contentType) {
    FakeOaReply reply;
    reply.body = body;
    reply.headers.append({"Content-Type", contentType});
    return reply;
}

FakeOaReply FakeOaReply::withStatus(int code, const QByteArray& reason, const QByteArray& body) {
    FakeOaReply reply = withBody(body);
    reply.status = code;
    reply.reason = reason;
    return reply;
}

FakeOaReply FakeOaReply::dropped() {
    FakeOaReply reply;
    // send() looks at this flag first and aborts the socket without writing a byte. A delay set on
    // the reply still passes before that.
    reply.drop = true;
    return reply;
}

FakeOaServer::FakeOaServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    m_defaultReply = FakeOaReply::withStatus(404, "Not Found", "not found");
    connect(m_server, &QTcpServer::newConnection, this, &FakeOaServer::onNewConnection);
}

FakeOaServer::~FakeOaServer() {
    // The connection records are plain structs without a parent, so they have to be freed here;
    // m_server goes with its QObject parent.
    qDeleteAll(m_connections);
}

bool FakeOaServer::start(quint16 port) {
    // With port 0 the system picks a free port, so port() and baseUrl() give usable values only
    // once this has succeeded.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeOaServer::port() const {
    return m_server->serverPort();
}

QString FakeOaServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString FakeOaServer::url(const QString& pathAndQuery) const {
    return baseUrl() + pathAndQuery;
}

void FakeOaServer::setRoute(const QByteArray& path, const FakeOaReply& reply) {
    m_routes.insert(path, reply);
}

void FakeOaServer::queueReply(const QByteArray& path, const FakeOaReply& reply) {
    // Each queued reply serves one request, in order, ahead of a route for the same path. With a
    // 503 queued and a route giving 200, the first request gets 503 and the next 200.
    m_queued[path].append(reply);
}

void FakeOaServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

bool FakeOaServer::waitForRequests(int count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Requests arrive only while events are processed, hence the short turns of at most 20 ms.
    // count is compared with the whole list: with 2 requests recorded, waiting for one more takes
    // a count of 3.
    while (m_requests.size() < count && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return m_requests.size() >= count;
}

void FakeOaServer::onNewConnection() {
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take() also removes the entry, which is how onReadyRead() sees that a socket is
            // gone. The socket itself is in the middle of emitting this signal, so it may only be
            // deleted later.
            delete m_connections.take(socket);
            socket->deleteLater();
        });
    }
}

void FakeOaServer::onReadyRead(QTcpSocket* socket) {
    Connection* connection = m_connections.value(socket);
    if (!connection) {
        return;
    }
    connection->buffer += socket->readAll();
    // A read can bring part of a request or several at once. An incomplete one stays in the buffer
    // until the next readyRead; complete ones are answered in turn.
    for (;;) {
        if (!connection->haveHeaders) {
            const int end = connection->buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            FakeOaRequest request;
            request.headerBlock = connection->buffer.left(end + 4);
            connection->buffer.remove(0, end + 4);
            // Recorded whatever its form: the tests judge what the client sent.
            const devoa::RequestHead head = devoa::parseRequestHead(request.headerBlock);
            request.method = head.method;
            request.target = head.target;
            request.path = head.path;
            request.query = head.query;
            request.headers = head.headers;
            connection->request = request;
            // toLongLong() gives 0 for an empty or non-numeric value, so such a request is taken
            // to have no body.
            connection->remainingBody = request.header("Content-Length").toLongLong();
            connection->haveHeaders = true;
        }
        const qint64 take = qMin<qint64>(connection->remainingBody, connection->buffer.size());
        if (take > 0) {
            FakeOaRequest& request = connection->request;
            // Only m_bodyLimit bytes of the body are kept, but the rest is still counted and
            // removed, or it would be read as the next request's head. With a limit of 10 and a
            // body of 25, body holds 10 bytes and bodySize is 25.
            const qint64 room = qMax<qint64>(0, m_bodyLimit - request.body.size());
            request.body += connection->buffer.left(int(qMin(take, room)));
            request.bodySize += take;
            connection->buffer.remove(0, int(take));
            connection->remainingBody -= take;
        }
        if (connection->remainingBody > 0) {
            return;
        }
        // Copied and reset before the signal and the answer, since answering can close the socket
        // and free the connection.
        const FakeOaRequest request = connection->request;
        connection->haveHeaders = false;
        connection->request = FakeOaRequest();
        m_requests.append(request);
        emit requestReceived(request);
        answer(socket, request);
        // The map is asked first: after a dropped reply the connection pointer may no longer be
        // valid.
        if (!m_connections.contains(socket) || connection->buffer.isEmpty()) {
            return;
        }
    }
}

FakeOaReply FakeOaServer::replyFor(const FakeOaRequest& request) {
    auto queued = m_queued.find(request.path);
    if (queued != m_queued.end() && !queued->isEmpty()) {
        return queued->takeFirst();
    }
    if (m_routes.contains(request.path)) {
        return m_routes.value(request.path);
    }
    if (m_handler) {
        return m_handler(request);
    }
    return m_defaultReply;
}

void FakeOaServer::answer(QTcpSocket* socket, const FakeOaRequest& request) {
    const FakeOaReply reply = replyFor(request);
    const bool closeAfter = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    if (reply.delayMs > 0) {
        // The client may hang up during the delay and the socket be deleted; the guarded pointer
        // is then null and nothing is sent.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply, closeAfter] {
            if (guard) {
                send(guard, reply, closeAfter);
            }
        });
        return;
    }
    send(socket, reply, closeAfter);
}

void FakeOaServer::send(QTcpSocket* socket, const FakeOaReply& reply, bool closeAfter) {
    if (reply.drop) {
        socket->abort();
        return;
    }
    QFile* file = nullptr;
    qint64 length = reply.body.size();
    if (!reply.bodyFile.isEmpty()) {
        // As a child of the socket, the file is closed and freed with it if the client leaves
        // halfway through.
        file = new QFile(reply.bodyFile, socket);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            socket->abort();
            return;
        }
        length = file->size();
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    for (const auto& header : reply.headers) {
        head += header.first + ": " + header.second + "\r\n";
    }
    // The full length is announced even when the reply is cut. With 100 bytes and truncateAfter
    // 40, the client is promised 100, gets 40 and sees the connection close.
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (closeAfter || reply.truncateAfter >= 0) {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    socket->write(head);

    const qint64 toSend = reply.truncateAfter >= 0 ? qMin(reply.truncateAfter, length) : length;
    const bool closeWhenDone = closeAfter || reply.truncateAfter >= 0;
    if (!file) {
        socket->write(reply.body.left(int(toSend)));
        if (closeWhenDone) {
            socket->disconnectFromHost();
        }
        return;
    }
    // Stream the file as the socket drains, so large bodies need no memory.
    auto sent = std::make_shared<qint64>(0);
    auto pump = [socket, file, sent, toSend, closeWhenDone] {
        // Another block of up to 1 MiB goes in only while less than 4 MiB are waiting, so the
        // socket's queue stays below 5 MiB.
        while (*sent < toSend && socket->bytesToWrite() < 4 * 1024 * 1024) {
            const QByteArray chunk = file->read(qMin<qint64>(1024 * 1024, toSend - *sent));
            if (chunk.isEmpty()) {
                break;
            }
            socket->write(chunk);
            *sent += chunk.size();
        }
        if (*sent >= toSend) {
            // Disconnected before the file is released, so that later bytesWritten signals don't
            // run the ending again.
            QObject::disconnect(socket, &QTcpSocket::bytesWritten, file, nullptr);
            file->deleteLater();
            if (closeWhenDone) {
                socket->disconnectFromHost();
            }
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, file, pump);
    pump();
}

void FakeOaServerTest::initTestCase() {
    // Lets signal spies and queued connections carry the reply pointer as an argument.
    qRegisterMetaType<QNetworkReply*>();
}

void FakeOaServerTest::init() {
    // A new server for each test, so routes, queued replies and recorded requests don't carry
    // over.
    m_fake = std::make_unique<FakeOaServer>();
    QVERIFY(m_fake->start());
}

void FakeOaServerTest::cleanup() {
    m_fake.reset();
}
