#include "im/heartbeat.h"

#include <gloox/client.h>
#include <QDebug>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "im/heartbeatrule.h"
#include "im/hearteventhandler.h"
#include "im/logging.h"
#include "im/loginserver.h"
#include "im/receiveloop.h"
#include "local/deploymentsettings.h"

namespace {

// A handler the library may still call: kept for the program's life, where the leak checker sees it.
void keepForever(std::unique_ptr<HeartEventHandler> handler) {
    static auto& lock = *new std::mutex;
    static auto& kept = *new std::vector<std::unique_ptr<HeartEventHandler>>;
    std::lock_guard<std::mutex> locker(lock);
    kept.push_back(std::move(handler));
}

}  // namespace

int Heartbeat::run() {
    m_pHeartBeatThread = QThread::currentThread();
    if (!m_server.getPLoginClient()) {
        m_server.endHeartBeat();
        return -1;
    }
    auto handler = std::make_unique<HeartEventHandler>();
    std::vector<ReceiveLoop*> pinged;
    ReceiveLoop* watchedLoop = nullptr;
    std::uint64_t trafficBefore = 0;
    {
        // A logout from before this loop does not cut its first pause short.
        std::lock_guard<std::mutex> locker(m_pauseLock);
        m_bWake = false;
    }
    for (;;) {
        const bool loggedIn = m_server.startHeartBeatCycle();
        ReceiveLoop* const current = m_server.m_currentLoop.load();
        const std::uint64_t traffic = current ? current->traffic() : 0;
        const bool otherTraffic = current == watchedLoop && traffic != trafficBefore;
        watchedLoop = current;
        trafficBefore = traffic;
        const int outstanding = handler->heartBeatCount();
        const heartbeatrule::Step step = heartbeatrule::next(loggedIn, outstanding, otherTraffic);
        if (step == heartbeatrule::Step::End) {
            break;
        }
        if (step == heartbeatrule::Step::AnswersHeldUp) {
            // A relogin would only drop what is still queued.
            qCDebug(lcIm).noquote() << "心跳包应答延迟，连接仍有数据" << outstanding;
            handler->resetHeartBeatCount();
        } else if (step == heartbeatrule::Step::Ping) {
            // Counted before it is sent: an answer that comes back at once must find it outstanding.
            handler->increaceHeartBeatCount();
            if (current != nullptr) {
                const gloox::JID domain(deploymentsettings::xmppDomain().toStdString());
                HeartEventHandler* receiver = handler.get();
                current->post(
                    [domain, receiver](gloox::Client& client) { client.xmppPing(domain, receiver); });
                if (std::find(pinged.begin(), pinged.end(), current) == pinged.end()) {
                    pinged.push_back(current);
                }
            }
            ++m_iHeartBeatCount;
            emit m_server.sigGetHeartBeatCount(m_iHeartBeatCount, m_iLoseHeartBeat);
        } else if (m_server.reloginUnlessLoggedOut()) {
            ++m_iHeartBeatCount;
            m_iLoseHeartBeat += outstanding;
            qCDebug(lcIm).noquote() << "发送心跳包总数" << m_iHeartBeatCount << "发送心跳包丢失数"
                                    << m_iLoseHeartBeat << "发送心跳包丢iBeatCount数" << outstanding;
            emit m_server.sigAddReconnectionNum();
            emit m_server.sigGetHeartBeatCount(m_iHeartBeatCount, m_iLoseHeartBeat);
            handler->resetHeartBeatCount();
        } else {
            // Logged out since the test above: the logout has cut the pause short, and the test ends the
            // loop unless a new login has connected by then.
            handler->resetHeartBeatCount();
        }
        pause();
    }
    // The library keeps the handler for answers still due: it goes only when the connections it
    // pinged have ended, which the logout or relogin that ended this loop asked for. Otherwise it
    // stays, like the replaced clients.
    const bool answersImpossible = std::all_of(pinged.begin(), pinged.end(),
                                               [](ReceiveLoop* loop) { return loop->waitUntilEnded(2000); });
    if (!answersImpossible) {
        keepForever(std::move(handler));
    }
    return 0;
}

void Heartbeat::pause() {
    std::unique_lock<std::mutex> locker(m_pauseLock);
    m_pauseWake.wait_for(locker, std::chrono::milliseconds(m_intervalMs.load()), [this] { return m_bWake; });
    m_bWake = false;
}

void Heartbeat::wake() {
    {
        std::lock_guard<std::mutex> locker(m_pauseLock);
        m_bWake = true;
    }
    m_pauseWake.notify_all();
}
