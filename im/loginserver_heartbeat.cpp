#include <gloox/client.h>
#include <QDebug>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "im/connectionerrortext.h"
#include "im/hearteventhandler.h"
#include "im/logging.h"
#include "im/loginnumber.h"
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

int LoginServer::heartBeatThread() {
    m_pHeartBeatThread = QThread::currentThread();
    if (!getPLoginClient()) {
        std::lock_guard<std::mutex> locker(m_stateLock);
        m_strHeartBeatMarker.clear();
        return -1;
    }
    auto handler = std::make_unique<HeartEventHandler>();
    std::vector<ReceiveLoop*> pinged;
    ReceiveLoop* watchedLoop = nullptr;
    std::uint64_t arrivalsBefore = 0;
    {
        // A logout from before this loop does not cut its first pause short.
        std::lock_guard<std::mutex> locker(m_pauseLock);
        m_bWakeHeartBeat = false;
    }
    for (;;) {
        {
            // The marker is cleared when the loop ends, so the next login starts a loop again.
            std::lock_guard<std::mutex> locker(m_stateLock);
            if (!m_bLoggedIn) {
                m_strHeartBeatMarker.clear();
                break;
            }
            m_strHeartBeatMarker = QStringLiteral("start");
        }
        ReceiveLoop* const current = m_currentLoop.load();
        const std::uint64_t arrivals = current ? current->arrivals() : 0;
        const bool trafficSinceLastCycle = current == watchedLoop && arrivals != arrivalsBefore;
        watchedLoop = current;
        arrivalsBefore = arrivals;
        const int outstanding = handler->heartBeatCount();
        if (outstanding >= lostHeartBeatLimit && trafficSinceLastCycle) {
            // Answers held up behind a long backlog: data still arrives, so the connection is alive and
            // a relogin would only drop what is still queued.
            qCDebug(lcIm).noquote() << "心跳包应答延迟，连接仍有数据" << outstanding;
            handler->resetHeartBeatCount();
        } else if (outstanding < lostHeartBeatLimit) {
            // Counted before it is sent: an answer that comes back at once must find it outstanding.
            handler->increaceHeartBeatCount();
            if (ReceiveLoop* loop = m_currentLoop.load()) {
                const gloox::JID domain(deploymentsettings::xmppDomain().toStdString());
                HeartEventHandler* receiver = handler.get();
                loop->post([domain, receiver](gloox::Client& client) { client.xmppPing(domain, receiver); });
                if (std::find(pinged.begin(), pinged.end(), loop) == pinged.end()) {
                    pinged.push_back(loop);
                }
            }
            ++m_iHeartBeatCount;
            emit sigGetHeartBeatCount(m_iHeartBeatCount, m_iLoseHeartBeat);
        } else if (reloginUnlessLoggedOut()) {
            ++m_iHeartBeatCount;
            m_iLoseHeartBeat += outstanding;
            qCDebug(lcIm).noquote() << "发送心跳包总数" << m_iHeartBeatCount << "发送心跳包丢失数"
                                    << m_iLoseHeartBeat << "发送心跳包丢iBeatCount数" << outstanding;
            emit sigAddReconnectionNum();
            emit sigGetHeartBeatCount(m_iHeartBeatCount, m_iLoseHeartBeat);
            handler->resetHeartBeatCount();
        } else {
            // Logged out since the test above: the logout has cut the pause short, and the test ends the
            // loop unless a new login has connected by then.
            handler->resetHeartBeatCount();
        }
        heartBeatPause();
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

void LoginServer::heartBeatPause() {
    std::unique_lock<std::mutex> locker(m_pauseLock);
    m_pauseWake.wait_for(locker, std::chrono::milliseconds(heartBeatPauseMs),
                         [this] { return m_bWakeHeartBeat; });
    m_bWakeHeartBeat = false;
}

void LoginServer::wakeHeartBeat() {
    {
        std::lock_guard<std::mutex> locker(m_pauseLock);
        m_bWakeHeartBeat = true;
    }
    m_pauseWake.notify_all();
}

void LoginServer::disconnectCurrent() {
    if (ReceiveLoop* loop = m_currentLoop.load()) {
        loop->requestDisconnect();
    }
}

void LoginServer::replaceCurrent() {
    ReceiveLoop* loop = m_currentLoop.load();
    disconnectCurrent();
    // The replaced client reports its end before the new one can report its start, so the front end
    // is left with the new client's state. Bounded: a loop still busy connecting is not waited for.
    if (loop && ReceiveLoop::current() != loop) {
        loop->waitUntilEnded(replacedClientWaitMs);
    }
}

void LoginServer::reloginSever() {
    std::lock_guard<std::mutex> operation(m_operationLock);
    {
        std::lock_guard<std::mutex> locker(m_stateLock);
        m_bLoggedOut = false;
    }
    relogin();
}

bool LoginServer::reloginUnlessLoggedOut() {
    std::lock_guard<std::mutex> operation(m_operationLock);
    if (m_bLoggedOut) {
        return false;
    }
    relogin();
    return true;
}

void LoginServer::relogin() {
    m_bLoggedIn = false;
    replaceCurrent();
    const QString number = loginnumber::get();
    rebuildIdentity(number);
    qCDebug(lcIm).noquote() << "发送心跳包总数";
    QString fullJid;
    QString port;
    {
        std::lock_guard<std::mutex> locker(m_stateLock);
        fullJid = QString::fromStdString(m_jid.full());
        port = m_strPort;
    }
    qCDebug(lcIm).noquote() << "发送心跳包总数1" << fullJid << port;
    buildClient(true);
}

void LoginServer::logoutServer() {
    std::lock_guard<std::mutex> operation(m_operationLock);
    {
        std::lock_guard<std::mutex> locker(m_stateLock);
        m_bLoggedOut = true;
        m_bLoggedIn = false;
    }
    disconnectCurrent();
    wakeHeartBeat();
}

void LoginServer::onDisconnect(gloox::ConnectionError e) {
    qCDebug(lcIm).noquote() << QStringLiteral("登录结果响应结果-登录失败\n");
    emit sigGetConReason(QStringLiteral("即时通讯服务连接失败"));
    const QString text = connectionerrortext::of(e);
    if (!text.isNull()) {
        qCDebug(lcIm).noquote() << text;
    }
}
