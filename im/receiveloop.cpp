#include "im/receiveloop.h"

#include <gloox/client.h>
#include <gloox/connectiontcpbase.h>
#include <gloox/statisticshandler.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>

#include "im/clienttls.h"

namespace {
thread_local ReceiveLoop* runningLoop = nullptr;

int socketOf(gloox::Client* client) {
    auto* tcp = dynamic_cast<gloox::ConnectionTCPBase*>(client->connectionImpl());
    return tcp ? tcp->socket() : -1;
}

void setTcpOption(int socket, int option, int value) {
    if (socket >= 0) {
        setsockopt(socket, IPPROTO_TCP, option, &value, sizeof value);
    }
}

// The server keeps Nagle on, and a small request sent after each received message (as rooms do) leaves
// this side in delayed-ACK mode: the server would hold its next message until our ACK, up to 40 ms later.
// So every read is acknowledged at once, and our own small stanzas leave without waiting for an ACK.
void acknowledgeAtOnce(int socket) {
    setTcpOption(socket, TCP_QUICKACK, 1);
}
}  // namespace

ReceiveLoop::ReceiveLoop(gloox::Client* client)
    : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_client(client) {}

ReceiveLoop::~ReceiveLoop() {
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
    }
}

ReceiveLoop* ReceiveLoop::current() {
    return runningLoop;
}

void ReceiveLoop::wake() {
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
    }
}

void ReceiveLoop::post(std::function<void(gloox::Client&)> action) {
    bool wasIdle = false;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_ended) {
            return;
        }
        wasIdle = m_pending.empty();
        m_pending.push_back(std::move(action));
    }
    // The loop takes all pending work after each wake-up, so only the first post needs to wake it.
    if (wasIdle) {
        wake();
    }
}

void ReceiveLoop::runNowOrPost(std::function<void(gloox::Client&)> action) {
    if (runningLoop == this) {
        action(*m_client);
        return;
    }
    std::unique_lock<std::mutex> inside(m_clientLock, std::try_to_lock);
    if (inside.owns_lock()) {
        bool runNow = false;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            if (m_ended) {
                return;
            }
            runNow = m_pending.empty() && !m_disconnectRequested;
        }
        if (runNow) {
            action(*m_client);
            return;
        }
    }
    post(std::move(action));
}

void ReceiveLoop::requestDisconnect() {
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_disconnectRequested = true;
    }
    wake();
}

bool ReceiveLoop::takeWork(std::vector<std::function<void(gloox::Client&)>>& actions) {
    std::lock_guard<std::mutex> locker(m_lock);
    actions.swap(m_pending);
    return m_disconnectRequested;
}

bool ReceiveLoop::waitAndReceive() {
    const int socket = socketOf(m_client);
    if (socket < 0 || m_wakeFd < 0) {
        std::lock_guard<std::mutex> inside(m_clientLock);
        return m_client->recv(sliceMicroseconds) == gloox::ConnNoError;
    }
    pollfd watched[2] = {{socket, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (poll(watched, 2, sliceMicroseconds / 1000) <= 0) {
        return true;
    }
    if (watched[1].revents & POLLIN) {
        // Cleared before the work is taken, so a post after that wakes the next wait.
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(m_wakeFd, &count, sizeof count);
    }
    if (watched[0].revents != 0) {
        std::lock_guard<std::mutex> inside(m_clientLock);
        return receiveNow();
    }
    return true;
}

bool ReceiveLoop::receiveNow() {
    const bool received = m_client->recv(0) == gloox::ConnNoError;
    // Messages and presences only: ping answers (and their errors) are IQs and prove nothing else.
    const gloox::StatisticsStruct counts = m_client->getStatistics();
    m_traffic = std::uint64_t(counts.messageStanzasReceived + counts.presenceStanzasReceived +
                              counts.s10nStanzasReceived);
    // The kernel drops back into delayed-ACK mode on its own: set again after every read.
    acknowledgeAtOnce(socketOf(m_client));
    return received;
}

bool ReceiveLoop::receiveWaiting() {
    const int socket = socketOf(m_client);
    if (socket < 0) {
        return m_client->recv(0) == gloox::ConnNoError;
    }
    pollfd watched = {socket, POLLIN, 0};
    if (poll(&watched, 1, 0) <= 0) {
        return true;
    }
    return receiveNow();
}

bool ReceiveLoop::run(int timeLimitMs) {
    runningLoop = this;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    bool timedOut = false;
    bool connected = true;
    std::unique_lock<std::mutex> inside(m_clientLock);
    // A first attempt that failed left the client disconnected: this attempt is a new one,
    // unless the client was given up in the meantime.
    if (m_client->state() == gloox::StateDisconnected) {
        std::lock_guard<std::mutex> locker(m_lock);
        connected = !m_disconnectRequested;
    }
    if (connected && m_client->state() == gloox::StateDisconnected) {
        clienttls::install(m_client);
    }
    if (connected && m_client->connect(false)) {
        setTcpOption(socketOf(m_client), TCP_NODELAY, 1);
        std::vector<std::function<void(gloox::Client&)>> actions;
        bool receiving = true;
        while (receiving) {
            if (!inside.owns_lock()) {
                inside.lock();
            }
            const bool disconnect = takeWork(actions);
            // A batch of sends leaves in full packets: corked until the batch is done.
            const int corked = actions.empty() ? -1 : socketOf(m_client);
            setTcpOption(corked, TCP_CORK, 1);
            for (auto& action : actions) {
                action(*m_client);
                // What arrived meanwhile is read between sends: a long burst must not leave the
                // server's answers (pings, echoes) unread until the socket backs up.
                if (!receiveWaiting()) {
                    receiving = false;
                    break;
                }
            }
            actions.clear();
            if (corked >= 0 && socketOf(m_client) == corked) {
                setTcpOption(corked, TCP_CORK, 0);
            }
            if (!receiving) {
                break;
            }
            if (timeLimitMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
                timedOut = true;
                m_client->disconnect();
                break;
            }
            if (disconnect) {
                m_client->disconnect();
                break;
            }
            inside.unlock();
            receiving = waitAndReceive();
        }
    }
    // Ended before the client is let go, so no other thread drives it after this.
    if (!inside.owns_lock()) {
        inside.lock();
    }
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_ended = true;
        m_pending.clear();
    }
    inside.unlock();
    m_endedWake.notify_all();
    runningLoop = nullptr;
    return !timedOut;
}

bool ReceiveLoop::waitUntilEnded(int timeoutMs) {
    std::unique_lock<std::mutex> locker(m_lock);
    return m_endedWake.wait_for(locker, std::chrono::milliseconds(timeoutMs), [this] { return m_ended; });
}
