#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QFile;
class QTcpServer;
class QTcpSocket;
class QTemporaryFile;

namespace devoa {

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray path;    // percent-decoded path
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;   // empty when the body was spooled to bodyFile
    QString bodyFile;  // a large body, in a temporary file that is removed after the handler returns

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    QByteArray cookie(const QByteArray& name) const;  // from the Cookie headers; empty when absent
    QString queryValue(const QString& key) const;     // fully decoded, UTF-8
};

struct HttpResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString bodyFile;  // when set, the body is this file's content, sent in blocks

    static HttpResponse withBody(const QByteArray& body, const QByteArray& contentType, int status = 200);
    static HttpResponse error(int status, const QByteArray& reason);
};

// A small HTTP/1.1 server: keep-alive, Content-Length bodies up to a limit, one handler for every request.
// Bodies above the spool threshold go to a temporary file in the spool folder instead of memory.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    void setBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }
    void setSpoolThreshold(qint64 bytes) { m_spoolThreshold = bytes; }
    void setSpoolFolder(const QString& folder) { m_spoolFolder = folder; }

private:
    struct Connection {
        QByteArray buffer;
        HttpRequest request;
        bool haveHeaders = false;
        bool closeAfter = false;
        bool closing = false;
        qint64 bodyLength = 0;
        std::unique_ptr<QTemporaryFile> spool;  // the body so far, when it is spooled
        std::unique_ptr<QFile> outgoing;        // a response body still being sent; requests wait for it
        qint64 outgoingLeft = 0;
        bool closeAfterOutgoing = false;
        ~Connection();
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    bool parseHeaders(Connection& connection, const QByteArray& block);
    bool startSpool(Connection& connection);
    bool spoolBody(Connection& connection);
    void send(QTcpSocket* socket, const HttpResponse& response, bool closeAfter);
    void sendMore(QTcpSocket* socket);
    void close(QTcpSocket* socket);

    Handler m_handler;
    QTcpServer* m_server;
    QHash<QTcpSocket*, Connection*> m_connections;
    qint64 m_bodyLimit = 4LL << 30;
    qint64 m_spoolThreshold = 8LL << 20;
    QString m_spoolFolder;  // the system's temporary folder when empty
};

}  // namespace devoa
