#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace gloox {
class Client;
}

// The receive loop of one client. The loop waits until data arrives or another thread posts work (or a
// slice passes), runs the posted work and performs a requested disconnect. Whichever thread is inside the
// library with the client holds the client's lock: the loop while it reads and runs posted work (not while
// it waits), another thread while it runs work at once (runNowOrPost). A disconnect from another thread
// while the library sits in its receive call is not safe.
class ReceiveLoop {
public:
    explicit ReceiveLoop(gloox::Client* client);
    ~ReceiveLoop();
    ReceiveLoop(const ReceiveLoop&) = delete;
    ReceiveLoop& operator=(const ReceiveLoop&) = delete;

    gloox::Client* client() const { return m_client; }

    // Runs action on the loop's thread before its next wait; dropped if the loop has ended.
    void post(std::function<void(gloox::Client&)> action);
    // Runs action at once on the calling thread, with the client's lock held, when the loop is waiting and
    // no work posted earlier is still to run; on the loop's own thread at once. Otherwise as post(), so
    // the order of all work handed to the loop is kept. Never waits for the loop.
    void runNowOrPost(std::function<void(gloox::Client&)> action);
    // The loop disconnects its client (the library reports "user requested") and ends.
    void requestDisconnect();

    // The loop itself, on a pool thread (or the caller's, for registration): connects unless the
    // connection is already under way, then receives until the client is disconnected. With a time limit
    // it disconnects the client itself once the limit has passed and returns false.
    bool run(int timeLimitMs = -1);

    // True once the loop has ended (within timeoutMs); its client then delivers nothing any more.
    bool waitUntilEnded(int timeoutMs);

    // Messages and presences received so far (IQs, ping answers among them, are not counted): a busy
    // connection whose ping answers are held up behind other traffic is still alive.
    std::uint64_t traffic() const { return m_traffic.load(); }

    // The loop running on the calling thread, or null.
    static ReceiveLoop* current();

    static constexpr int sliceMicroseconds = 100000;

private:
    bool takeWork(std::vector<std::function<void(gloox::Client&)>>& actions);
    void wake();
    // Waits up to one slice for data or posted work; false once the connection failed.
    bool waitAndReceive();
    // Reads what has arrived without waiting; false once the connection failed.
    bool receiveWaiting();
    bool receiveNow();

    int m_wakeFd = -1;
    gloox::Client* const m_client;
    std::mutex m_clientLock;  // held by the thread inside the library with m_client
    std::mutex m_lock;
    std::condition_variable m_endedWake;
    std::vector<std::function<void(gloox::Client&)>> m_pending;  // guarded by m_lock
    bool m_disconnectRequested = false;                          // guarded by m_lock
    bool m_ended = false;                                        // guarded by m_lock
    std::atomic<std::uint64_t> m_traffic{0};
};
