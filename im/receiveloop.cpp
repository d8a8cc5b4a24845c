#include "im/receiveloop.h"

#include <gloox/client.h>
#include <gloox/connectiontcpbase.h>
#include <poll.h>
#include <sys/eventfd.h>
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
        ++m_arrivals;
        return m_client->recv(0) == gloox::ConnNoError;
    }
    return true;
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
    ++m_arrivals;
    return m_client->recv(0) == gloox::ConnNoError;
}

void ReceiveLoop::run() {
    runningLoop = this;
    bool connected = true;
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
        std::vector<std::function<void(gloox::Client&)>> actions;
        bool receiving = true;
        while (receiving) {
            const bool disconnect = takeWork(actions);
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
            if (!receiving) {
                break;
            }
            if (disconnect) {
                m_client->disconnect();
                break;
            }
            receiving = waitAndReceive();
        }
    }
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_ended = true;
        m_pending.clear();
    }
    m_endedWake.notify_all();
    runningLoop = nullptr;
}

bool ReceiveLoop::waitUntilEnded(int timeoutMs) {
    std::unique_lock<std::mutex> locker(m_lock);
    return m_endedWake.wait_for(locker, std::chrono::milliseconds(timeoutMs), [this] { return m_ended; });
}
