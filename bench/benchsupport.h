#pragma once

// Small pieces shared by the benchmark programs.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <thread>

namespace benchsupport {

// A value of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); 0 when unreadable. pid 0 is this process.
qint64 statusKib(const char* field, qint64 pid = 0);

// Writes a file of the given size with a repeating pattern, in 1 MiB pieces.
bool writeFile(const QString& path, qint64 bytes);

// Runs a program, waits for its end; returns the wall-clock seconds, or a negative value when it failed.
double runSeconds(const QString& program, const QStringList& arguments, int timeoutMs = 600000);

// HTTP/1.1 on 127.0.0.1 port 0 that reads each request's body to its end (Content-Length) and answers
// with a fixed JSON body, one request per connection. Runs on a thread of its own.
class SinkServer {
public:
    explicit SinkServer(QByteArray replyBody);
    ~SinkServer();
    SinkServer(const SinkServer&) = delete;
    SinkServer& operator=(const SinkServer&) = delete;

    bool isListening() const { return m_listenFd >= 0; }
    quint16 port() const { return m_port; }
    qint64 lastBodyBytes() const { return m_lastBody; }

private:
    void serve();
    void handle(int fd);

    QByteArray m_reply;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<qint64> m_lastBody{-1};
    std::thread m_thread;
};

}  // namespace benchsupport
