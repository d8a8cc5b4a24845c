/*
 * Relays bytes between each accepted client and a matching connection to the target port. The
 * worker owns the server and both sockets of every pair and handles them on the proxy's thread,
 * while the test thread shares only the atomic forwarding flag and connection counter with it.
 * Closing either side closes its partner.
 */
#include "support/tcpproxy.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class TcpProxyWorker : public QObject {
public:
    TcpProxyWorker(TcpProxy* owner, quint16 targetPort) : m_owner(owner), m_targetPort(targetPort) {}
    // The sockets go first, without their handlers: a socket in destruction must not reach closeBoth.
    ~TcpProxyWorker() override {
        for (QTcpSocket* socket : findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
            socket->disconnect(this);
            delete socket;
        }
    }

    quint16 listen() {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0)) {
            return 0;
        }
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* inbound = m_server->nextPendingConnection()) {
                accept(inbound);
            }
        });
        return m_server->serverPort();
    }

private:
    void accept(QTcpSocket* inbound) {
        ++m_owner->m_connections;
        // Takes the socket over from the server, so that the destructor finds it among the direct
        // children.
        inbound->setParent(this);
        auto* outbound = new QTcpSocket(this);
        // Either socket may be deleted before the other's handlers run; these turn null then.
        QPointer<QTcpSocket> in(inbound), out(outbound);
        auto relay = [this](QTcpSocket* from, const QPointer<QTcpSocket>& to) {
            if (!m_owner->m_forwarding) {
                from->readAll();  // swallowed
                return;
            }
            // Bytes that arrive before the target accepted wait in the socket's buffer.
            if (to && to->state() == QAbstractSocket::ConnectedState) {
                to->write(from->readAll());
            }
        };
        connect(inbound, &QTcpSocket::readyRead, this, [=] { relay(inbound, out); });
        connect(outbound, &QTcpSocket::readyRead, this, [=] { relay(outbound, in); });
        // Sends on what came in early: if a client writes 5 bytes before the target accepts, their
        // readyRead leaves them unread, and this picks them up.
        connect(outbound, &QTcpSocket::connected, this, [=] { relay(inbound, out); });
        auto closeBoth = [=] {
            // Handlers go first: a socket being deleted later must not call back into this.
            inbound->disconnect(this);
            outbound->disconnect(this);
            if (in) {
                in->disconnectFromHost();
                in->deleteLater();
            }
            if (out) {
                out->disconnectFromHost();
                out->deleteLater();
            }
        };
        connect(inbound, &QTcpSocket::disconnected, this, closeBoth);
        connect(outbound, &QTcpSocket::disconnected, this, closeBoth);
        // A refused connection never emits disconnected, so the client would otherwise stay open.
        connect(outbound, &QTcpSocket::errorOccurred, this, closeBoth);
        outbound->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }

    TcpProxy* m_owner;
    quint16 m_targetPort;
    QTcpServer* m_server = nullptr;
};

TcpProxy::TcpProxy() = default;

TcpProxy::~TcpProxy() {
    m_thread.quit();
    // The worker may be deleted from this thread only once its own thread has ended.
    m_thread.wait();
    { std::lock_guard<std::mutex> joined(m_threadEnd); }
    delete m_worker;
}

bool TcpProxy::start(quint16 targetPort) {
    // Also refuses after a failed listen, as the worker exists by then.
    if (m_worker) {
        return false;
    }
    // Listening happens here; the worker then moves to its thread before that thread starts.
    m_worker = new TcpProxyWorker(this, targetPort);
    m_port = m_worker->listen();
    // The server is a child of the worker and moves along with it.
    m_worker->moveToThread(&m_thread);
    // A direct connection runs this on the ending thread; the QThread object itself belongs to the
    // thread that created it.
    QObject::connect(
        &m_thread, &QThread::finished, &m_thread, [this] { std::lock_guard<std::mutex> ending(m_threadEnd); },
        Qt::DirectConnection);
    m_thread.start();
    return m_port != 0;
}
