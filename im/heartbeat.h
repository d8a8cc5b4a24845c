#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class LoginServer;

// The heartbeat of LoginServer's connection: a loop on a pool thread that pings the XMPP domain every
// interval, counts the pings without an answer and starts the relogin when the limit is reached, as long
// as the user is logged in. One per LoginServer; the counters it reports only grow.
class Heartbeat {
public:
    explicit Heartbeat(LoginServer& server) : m_server(server) {}
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // The loop itself: 0 when it ended, -1 when there was no client to keep alive.
    int run();

    // The pause between two cycles; tests shorten it. Takes effect from the next pause.
    void setIntervalMs(int intervalMs) { m_intervalMs = intervalMs; }
    int intervalMs() const { return m_intervalMs; }
    // Cuts the running pause short (a logout), so the loop sees the change at once.
    void wake();

    static constexpr int defaultIntervalMs = 10000;

private:
    void pause();

    LoginServer& m_server;
    std::atomic<int> m_intervalMs{defaultIntervalMs};
    // Written by the loop only.
    int m_iHeartBeatCount = 0;
    int m_iLoseHeartBeat = 0;
    std::atomic<QThread*> m_pHeartBeatThread{nullptr};

    std::mutex m_pauseLock;
    std::condition_variable m_pauseWake;
    bool m_bWake = false;  // guarded by m_pauseLock
};
