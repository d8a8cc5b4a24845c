#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// One request as it arrived, byte for byte.
struct FakeOaRequest {
    QByteArray method;
    QByteArray target;                             // path and query as sent
    QByteArray path;                               // target without the query
    QByteArray query;                              // after "?", without it
    QList<QPair<QByteArray, QByteArray>> headers;  // in arrival order, names as sent
    QByteArray headerBlock;  // request line and headers up to and including the blank line
    QByteArray body;         // at most the recorded-body limit
    qint64 bodySize = 0;     // the whole body's size, also beyond the limit

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    QByteArray raw() const { return headerBlock + body; }
};

// A scripted answer.
struct FakeOaReply {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString bodyFile;           // serve this file as the body instead (large downloads)
    int delayMs = 0;            // wait before answering
    bool drop = false;          // close the connection without any answer
    qint64 truncateAfter = -1;  // announce the whole length, send this many body bytes, then close

    static FakeOaReply withBody(const QByteArray& body,
                                const QByteArray& contentType = "text/html;charset=UTF-8");
    static FakeOaReply json(const QByteArray& body) {
        return withBody(body, "application/json;charset=UTF-8");
    }
    static FakeOaReply withStatus(int code, const QByteArray& reason, const QByteArray& body = QByteArray());
    static FakeOaReply dropped();
};

// An HTTP/1.1 server on 127.0.0.1 (port chosen by the system) standing in for the OA server.
// It records every request and answers by route (path without query), by handler, or with the default.
class FakeOaServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeOaReply(const FakeOaRequest&)>;

    explicit FakeOaServer(QObject* parent = nullptr);
    ~FakeOaServer() override;

    // Listens on port, or on one the system chooses for 0 (a server started again on its old port).
    bool start(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const;                         // "http://127.0.0.1:<port>"
    QString url(const QString& pathAndQuery) const;  // baseUrl() + pathAndQuery

    void setRoute(const QByteArray& path, const FakeOaReply& reply);
    // Replies used once each, in order, before the route's own reply.
    void queueReply(const QByteArray& path, const FakeOaReply& reply);
    // Called for every request without a route; its answer is sent.
    void setHandler(Handler handler);
    void setDefaultReply(const FakeOaReply& reply) { m_defaultReply = reply; }
    // Bodies beyond this size are counted but not kept (default 64 MiB).
    void setRecordedBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }

    QList<FakeOaRequest> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }
    FakeOaRequest lastRequest() const { return m_requests.isEmpty() ? FakeOaRequest() : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until count requests have arrived in all; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 10000);

signals:
    void requestReceived(const FakeOaRequest& request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeOaRequest& request);
    void send(QTcpSocket* socket, const FakeOaReply& reply, bool closeAfter);
    FakeOaReply replyFor(const FakeOaRequest& request);

    QTcpServer* m_server;
    QHash<QTcpSocket*, Connection*> m_connections;
    QHash<QByteArray, FakeOaReply> m_routes;
    QHash<QByteArray, QList<FakeOaReply>> m_queued;
    Handler m_handler;
    FakeOaReply m_defaultReply;
    QList<FakeOaRequest> m_requests;
    qint64 m_bodyLimit = 64 * 1024 * 1024;
};

// The base of a test whose every case talks to a fake OA server of its own: m_fake is started before each
// case and gone after it. Access managers' finished(QNetworkReply*) can be watched with QSignalSpy.
class FakeOaServerTest : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<FakeOaServer> m_fake;

private slots:
    void initTestCase();
    void init();
    void cleanup();
};
