#include "im/receiveloop.h"

#include <gloox/client.h>
#include <chrono>

#include "im/clienttls.h"

namespace {
thread_local ReceiveLoop* runningLoop = nullptr;
}

ReceiveLoop* ReceiveLoop::current() {
    return runningLoop;
}

void ReceiveLoop::post(std::function<void(gloox::Client&)> action) {
    std::lock_guard<std::mutex> locker(m_lock);
    if (!m_ended) {
        m_pending.push_back(std::move(action));
    }
}

void ReceiveLoop::requestDisconnect() {
    std::lock_guard<std::mutex> locker(m_lock);
    m_disconnectRequested = true;
}

bool ReceiveLoop::takeWork(std::vector<std::function<void(gloox::Client&)>>& actions) {
    std::lock_guard<std::mutex> locker(m_lock);
    actions.swap(m_pending);
    return m_disconnectRequested;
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
        for (;;) {
            const bool disconnect = takeWork(actions);
            for (auto& action : actions) {
                action(*m_client);
            }
            actions.clear();
            if (disconnect) {
                m_client->disconnect();
                break;
            }
            if (m_client->recv(sliceMicroseconds) != gloox::ConnNoError) {
                break;
            }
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
