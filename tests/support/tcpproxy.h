#pragma once

#include <QObject>
#include <QThread>
#include <QtGlobal>
#include <atomic>
#include <mutex>

class TcpProxyWorker;

// A loopback TCP proxy on a port of its own in front of 127.0.0.1:targetPort. It runs on a thread of
// its own, so it keeps forwarding while the test's main thread blocks. With forwarding off, every
// connection goes silent: bytes in both directions are swallowed, nothing is closed.
class TcpProxy {
public:
    TcpProxy();
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    // Listens on 127.0.0.1 port 0; false when that fails.
    bool start(quint16 targetPort);
    quint16 port() const { return m_port; }
    void setForwarding(bool forwarding) { m_forwarding = forwarding; }
    bool forwarding() const { return m_forwarding; }
    // Connections accepted so far.
    int connectionCount() const { return m_connections; }

private:
    friend class TcpProxyWorker;
    QThread m_thread;
    TcpProxyWorker* m_worker = nullptr;
    quint16 m_port = 0;
    std::atomic<bool> m_forwarding{true};
    std::atomic<int> m_connections{0};
    // Taken as the thread ends and again after joining it: a hand-over the thread sanitizer can see.
    std::mutex m_threadEnd;
};
