#include <gloox/client.h>
#include <QDebug>
#include <mutex>

#include "im/connectionerrortext.h"
#include "im/logging.h"
#include "im/loginnumber.h"
#include "im/loginserver.h"
#include "im/receiveloop.h"

bool LoginServer::startHeartBeatCycle() {
    // Together with onConnect's test, so a loop that is just ending is never mistaken for a running one.
    std::lock_guard<std::mutex> locker(m_stateLock);
    if (!m_bLoggedIn) {
        m_strHeartBeatMarker.clear();
        return false;
    }
    m_strHeartBeatMarker = QStringLiteral("start");
    return true;
}

void LoginServer::endHeartBeat() {
    std::lock_guard<std::mutex> locker(m_stateLock);
    m_strHeartBeatMarker.clear();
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
    m_heartbeat.wake();
}

void LoginServer::onDisconnect(gloox::ConnectionError e) {
    qCDebug(lcIm).noquote() << QStringLiteral("登录结果响应结果-登录失败\n");
    emit sigGetConReason(QStringLiteral("即时通讯服务连接失败"));
    const QString text = connectionerrortext::of(e);
    if (!text.isNull()) {
        qCDebug(lcIm).noquote() << text;
    }
}
