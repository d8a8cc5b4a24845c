/*
 * Gives benchmarks a memory reading, test files, timed program runs and a local HTTP sink. The
 * sink's constructor opens the socket and starts a thread that takes connections one after another
 * until the destructor stops it. Only the size of the last complete body is kept, in an atomic
 * that other threads can read.
 */
#include "bench/benchsupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <cstring>
#include <vector>

namespace benchsupport {

qint64 statusKib(const char* field, qint64 pid) {
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The colon makes the whole field name match, not just its beginning.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            // A line such as "VmRSS:   1234 kB" is cut to "1234 kB", then to 1234.
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

bool writeFile(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray piece(1 << 20, '\0');
    for (int i = 0; i < piece.size(); ++i) {
        piece[i] = char('a' + i % 26);
    }
    // The last piece may be short: 2.5 MiB is written as 1, 1 and 0.5 MiB. A size of 0 leaves an
    // empty file.
    for (qint64 left = bytes; left > 0; left -= piece.size()) {
        const qint64 count = qMin<qint64>(left, piece.size());
        if (file.write(piece.constData(), count) != count) {
            return false;
        }
    }
    return true;
}

double runSeconds(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // Also false when the program could not be started.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // After a time-out the program still runs; it is ended and waited for before the QProcess
        // goes.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

SinkServer::SinkServer(QByteArray replyBody) : m_reply(std::move(replyBody)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reports.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    // Set before the thread starts, since serve() reads it. After a failure above it stays -1, and
    // the destructor has no thread to join.
    m_listenFd = fd;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

SinkServer::~SinkServer() {
    if (m_listenFd >= 0) {
        ::shutdown(m_listenFd, SHUT_RDWR);
        // The shutdown wakes the blocked accept(). The descriptor is closed only after the join,
        // so its number cannot be reused while the thread still needs it. A connection being
        // handled is finished first.
        m_thread.join();
        ::close(m_listenFd);
    }
}

void SinkServer::serve() {
    for (;;) {
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        handle(fd);
        ::close(fd);
    }
}

void SinkServer::handle(int fd) {
    std::vector<char> buffer(1 << 20);
    QByteArray head;
    qint64 bodyRead = 0;
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            return;
        }
        head.append(buffer.data(), int(got));
        const int end = head.indexOf("\r\n\r\n");
        if (end >= 0) {
            // The last read may already hold part of the body: with 1000 bytes read and the blank
            // line found at 200, 796 are body.
            bodyRead = head.size() - end - 4;
            head.truncate(end);
            break;
        }
    }
    qint64 contentLength = 0;
    for (const QByteArray& line : head.split('\n')) {
        // The name is matched in any case and is 15 characters long with its colon. Without the
        // header the length stays 0 and the answer goes out at once.
        if (line.toLower().startsWith("content-length:")) {
            contentLength = line.mid(15).trimmed().toLongLong();
        }
    }
    while (bodyRead < contentLength) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            return;
        }
        bodyRead += got;
    }
    // Stored before the answer is sent, so a client that has its reply finds its own size here. A
    // connection that breaks off earlier leaves the old value.
    m_lastBody = bodyRead;
    const QByteArray answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
        "Content-Length: " +
        QByteArray::number(m_reply.size()) + "\r\n\r\n" + m_reply;
    ::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
}

}  // namespace benchsupport
