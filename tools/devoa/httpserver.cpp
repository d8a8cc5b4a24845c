/*
 * Serves HTTP/1.1 on Qt's event loop: bytes gather in a Connection kept for each socket until a
 * head and its body are complete, then the handler runs and its answer is queued. onReadyRead
 * drives the incoming side and sendMore the outgoing side. A response taken from a file holds back
 * further requests on that socket until the whole file is queued. parseHeaders sets the body
 * length, which decides between memory and a spool file. close marks the connection so that later
 * input is dropped, and the socket's disconnected signal frees it.
 */
#include "tools/devoa/httpserver.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>

#include "tools/devoa/requesthead.h"

namespace devoa {
namespace {

// Counted up to the blank line that ends the head; without it, headers that never end would grow
// the buffer without bound.
constexpr int kHeaderLimit = 64 * 1024;
constexpr qint64 kSendBlock = 1 << 20;
constexpr qint64 kSendQueue = 4 << 20;  // bytes queued on a socket before more of a file is read

}  // namespace

QByteArray HttpRequest::header(const QByteArray& name) const {
    return headerValue(headers, name);
}

QByteArray HttpRequest::cookie(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare("Cookie", Qt::CaseInsensitive) != 0) {
            continue;
        }
        for (const QByteArray& pair : header.second.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            const int equals = trimmed.indexOf('=');
            // A pair without a name is skipped. Only the first '=' splits, so a value may hold
            // more of them: "a=b=c" gives "b=c" for a.
            if (equals > 0 && trimmed.left(equals) == name) {
                return trimmed.mid(equals + 1);
            }
        }
    }
    return QByteArray();
}

QString HttpRequest::queryValue(const QString& key) const {
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

HttpResponse HttpResponse::withBody(const QByteArray& body, const QByteArray& contentType, int status) {
    HttpResponse response;
    response.status = status;
    // Any other status gets a placeholder here, which error() replaces with its own reason.
    response.reason = status == 200 ? QByteArray("OK") : QByteArray("Error");
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

HttpResponse HttpResponse::error(int status, const QByteArray& reason) {
    HttpResponse response = withBody(reason, "text/plain;charset=UTF-8", status);
    response.reason = reason;
    return response;
}

// Defined here because the header only forward-declares QFile and QTemporaryFile, and destroying
// the unique_ptr members needs the complete types.
HttpServer::Connection::~Connection() = default;

HttpServer::HttpServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() {
    // Frees the bookkeeping of connections still open; the sockets are children of m_server and go
    // with it.
    qDeleteAll(m_connections);
}

// With port 0 the system picks a free port, which port() then reports.
bool HttpServer::listen(const QHostAddress& address, quint16 port) {
    return m_server->listen(address, port);
}

quint16 HttpServer::port() const {
    return m_server->serverPort();
}

void HttpServer::onNewConnection() {
    // One newConnection signal may stand for several waiting sockets, so they are taken until none
    // is left.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { sendMore(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take drops the entry first, so a later lookup finds null. The socket is still
            // emitting this signal, hence deleteLater rather than delete.
            delete m_connections.take(socket);
            socket->deleteLater();
        });
    }
}

bool HttpServer::parseHeaders(Connection& connection, const QByteArray& block) {
    const RequestHead head = parseRequestHead(block);
    if (!head.wellFormed) {
        return false;
    }
    HttpRequest& request = connection.request;
    // A kept-alive connection reuses its Connection, so nothing of the previous request, such as
    // its body, may remain.
    request = HttpRequest();
    request.method = head.method;
    request.target = head.target;
    request.path = QByteArray::fromPercentEncoding(head.path);
    request.query = QUrlQuery(QString::fromUtf8(head.query));
    request.headers = head.headers;
    // The end of a body is found by Content-Length alone, so a request with a transfer coding is
    // refused.
    if (!request.header("Transfer-Encoding").isEmpty()) {
        return false;
    }
    bool lengthOk = true;
    const QByteArray length = request.header("Content-Length");
    // No Content-Length means no body; "12x" fails the conversion and "-1" the range check below.
    connection.bodyLength = length.isEmpty() ? 0 : length.toLongLong(&lengthOk);
    if (!lengthOk || connection.bodyLength < 0) {
        return false;
    }
    connection.closeAfter =
        head.version == "HTTP/1.0" || request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    return true;
}

bool HttpServer::startSpool(Connection& connection) {
    const QString folder = m_spoolFolder.isEmpty() ? QDir::tempPath() : m_spoolFolder;
    if (!QDir().mkpath(folder)) {
        return false;
    }
    // QTemporaryFile replaces the XXXXXX with a unique text, so spools of parallel uploads do not
    // collide, and removes the file when it is destroyed.
    connection.spool = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/incoming-XXXXXX.part"));
    if (!connection.spool->open()) {
        connection.spool.reset();
        return false;
    }
    return true;
}

// Moves the buffered bytes of the body, and no more, to the spool file.
bool HttpServer::spoolBody(Connection& connection) {
    // With bodyLength 100, 90 bytes on file and 25 in the buffer, 10 are moved and 15 stay as the
    // start of the next request.
    const qint64 wanted = connection.bodyLength - connection.spool->size();
    const int take = int(qMin<qint64>(wanted, connection.buffer.size()));
    if (take == 0) {
        return true;
    }
    if (connection.spool->write(connection.buffer.constData(), take) != take) {
        return false;
    }
    if (take == connection.buffer.size()) {
        connection.buffer.clear();
    } else {
        connection.buffer.remove(0, take);
    }
    return true;
}

void HttpServer::onReadyRead(QTcpSocket* socket) {
    Connection* connection = m_connections.value(socket);
    if (!connection || connection->closing) {
        // Still drained, so that input after close does not pile up in the socket.
        socket->readAll();
        return;
    }
    if (connection->outgoing) {
        return;  // read once the response is out
    }
    connection->buffer.append(socket->readAll());
    // A read may bring part of a request or several at once. Each turn answers one request or
    // returns to wait; haveHeaders remembers that the head is already taken from the buffer.
    for (;;) {
        if (!connection->haveHeaders) {
            const int end = connection->buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (connection->buffer.size() > kHeaderLimit) {
                    send(socket, HttpResponse::error(431, "Request Header Fields Too Large"), true);
                }
                return;
            }
            if (end > kHeaderLimit || !parseHeaders(*connection, connection->buffer.left(end))) {
                send(socket, HttpResponse::error(400, "Bad Request"), true);
                return;
            }
            // Judged by the announced length, before the body is spooled.
            if (connection->bodyLength > m_bodyLimit) {
                send(socket, HttpResponse::error(413, "Payload Too Large"), true);
                return;
            }
            connection->buffer.remove(0, end + 4);
            connection->haveHeaders = true;
            if (connection->bodyLength > m_spoolThreshold && !startSpool(*connection)) {
                send(socket, HttpResponse::error(500, "Internal Server Error"), true);
                return;
            }
        }
        if (connection->spool) {
            // The handler opens the spool by name, so the bytes must have left QFile's own buffer.
            if (!spoolBody(*connection) || !connection->spool->flush()) {
                send(socket, HttpResponse::error(500, "Internal Server Error"), true);
                return;
            }
            if (connection->spool->size() < connection->bodyLength) {
                return;
            }
            connection->request.bodyFile = connection->spool->fileName();
        } else {
            if (connection->buffer.size() < connection->bodyLength) {
                return;
            }
            connection->request.body = connection->buffer.left(int(connection->bodyLength));
            connection->buffer.remove(0, int(connection->bodyLength));
        }
        connection->haveHeaders = false;
        const bool closeAfter = connection->closeAfter;
        // The spooled body is removed once the answer is on its way.
        const std::unique_ptr<QTemporaryFile> spooled = std::move(connection->spool);
        const HttpResponse response = m_handler(connection->request);
        // The spool file goes at the end of this turn, so its name must not outlive it.
        connection->request.bodyFile.clear();
        send(socket, response, closeAfter);
        socket->flush();
        // After a file response, sendMore comes back to this loop once the file is queued.
        if (connection->closing || connection->outgoing) {
            return;
        }
    }
}

void HttpServer::send(QTcpSocket* socket, const HttpResponse& response, bool closeAfter) {
    Connection* connection = m_connections.value(socket);
    auto file = std::make_unique<QFile>(response.bodyFile);
    // Opened before the head is written, while a 500 is still possible. That error response has no
    // bodyFile, so the call nests only once.
    if (!response.bodyFile.isEmpty() && !file->open(QIODevice::ReadOnly)) {
        send(socket, HttpResponse::error(500, "Internal Server Error"), true);
        return;
    }
    const qint64 length = response.bodyFile.isEmpty() ? response.body.size() : file->size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto& header : response.headers) {
        head += header.first + ": " + header.second + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (closeAfter) {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    socket->write(head);
    socket->write(response.body);
    if (!response.bodyFile.isEmpty() && connection) {
        // The file follows as the head leaves (bytesWritten).
        connection->outgoing = std::move(file);
        connection->outgoingLeft = length;
        connection->closeAfterOutgoing = closeAfter;
    } else if (closeAfter) {
        close(socket);
    }
}

// Tops up the socket's queue from the file being sent; when it is all queued, goes on with the next request.
void HttpServer::sendMore(QTcpSocket* socket) {
    Connection* connection = m_connections.value(socket);
    if (!connection || !connection->outgoing) {
        return;
    }
    // A block is added whenever less than 4 MiB waits, so the queue stays under 5 MiB whatever the
    // file's size.
    while (socket->bytesToWrite() < kSendQueue && connection->outgoingLeft > 0) {
        const QByteArray block = connection->outgoing->read(qMin(kSendBlock, connection->outgoingLeft));
        if (block.isEmpty()) {
            close(socket);  // the file shrank or cannot be read: the client sees a short body
            return;
        }
        socket->write(block);
        connection->outgoingLeft -= block.size();
    }
    if (connection->outgoingLeft > 0) {
        return;
    }
    connection->outgoing.reset();
    if (connection->closeAfterOutgoing) {
        close(socket);
    } else {
        // onReadyRead returned early while the file was going out; requests that arrived meanwhile
        // are picked up now.
        onReadyRead(socket);
    }
}

void HttpServer::close(QTcpSocket* socket) {
    if (Connection* connection = m_connections.value(socket)) {
        connection->closing = true;
        connection->buffer.clear();
        connection->spool.reset();
        connection->outgoing.reset();
    }
    // Qt closes the connection only after the queued bytes are written, so an answer just passed
    // to write still goes out.
    socket->disconnectFromHost();
}

}  // namespace devoa
