#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrlQuery>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace devoa {

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray path;    // percent-decoded path
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    QByteArray cookie(const QByteArray& name) const;  // from the Cookie headers; empty when absent
    QString queryValue(const QString& key) const;     // fully decoded, UTF-8
};

struct HttpResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpResponse withBody(const QByteArray& body, const QByteArray& contentType, int status = 200);
    static HttpResponse error(int status, const QByteArray& reason);
};

// A small HTTP/1.1 server: keep-alive, Content-Length bodies up to a limit, one handler for every request.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    void setBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }

private:
    struct Connection {
        QByteArray buffer;
        HttpRequest request;
        bool haveHeaders = false;
        bool closeAfter = false;
        bool closing = false;
        qint64 bodyLength = 0;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    bool parseHeaders(Connection& connection, const QByteArray& block);
    void send(QTcpSocket* socket, const HttpResponse& response, bool closeAfter);

    Handler m_handler;
    QTcpServer* m_server;
    QHash<QTcpSocket*, Connection*> m_connections;
    qint64 m_bodyLimit = 512LL * 1024 * 1024;
};

}  // namespace devoa
