/*
 * Drives the LoginServer singleton as a test's client and turns its asynchronous logins into calls
 * that wait. The constructor counts the clientConnected signals, and logIn() and relogin() wait
 * for that count to rise. Logging out is followed by waiting for the global thread pool, since the
 * client's threads run there. ImSignals separately records what LoginServer reports to a front
 * end.
 */
#include "support/imclientfixture.h"

#include <QThreadPool>
#include <QtTest>

#include "im/loginserver.h"

ImClientFixture::ImClientFixture() {
    connect(LoginServer::getInstance(), &LoginServer::clientConnected, this, [this](gloox::Client* client) {
        ++m_connections;
        m_lastConnected = client;
    });
}

ImClientFixture::~ImClientFixture() {
    // Without delivering what the threads queued: the test object holding this is half destroyed.
    LoginServer::getInstance()->logoutServer();
    if (!QThreadPool::globalInstance()->waitForDone(5000)) {
        qWarning("the client's threads are still running after the logout");
    }
}

bool ImClientFixture::createAccounts(ProsodyFixture& prosody, const QStringList& others) {
    // The client's own account comes first, and the first failure ends the loop, leaving the
    // accounts made so far.
    for (const QString& name : QStringList{account()} + others) {
        if (!prosody.createAccount(name, passwordOf(name))) {
            return false;
        }
    }
    return true;
}

void ImClientFixture::startLogin(quint16 port) {
    const QString host = QStringLiteral("127.0.0.1");
    LoginServer::getInstance()->loginSeverfunction(userId(), password(), host, host, QString::number(port),
                                                   organisation());
}

bool ImClientFixture::logIn(quint16 port, int timeoutMs) {
    // Read before the login starts, so that an earlier connection cannot satisfy the wait: with 1
    // connection so far, it waits for 2.
    const int before = m_connections;
    startLogin(port);
    return waitForConnections(before + 1, timeoutMs);
}

bool ImClientFixture::relogin(int timeoutMs) {
    const int before = m_connections;
    LoginServer::getInstance()->reloginSever();
    return waitForConnections(before + 1, timeoutMs);
}

bool ImClientFixture::waitForConnections(int count, int timeoutMs) {
    // qWaitFor keeps the event loop running, without which queued signals would not reach the
    // counter.
    return QTest::qWaitFor([&] { return m_connections >= count; }, timeoutMs);
}

bool ImClientFixture::logOut() {
    LoginServer::getInstance()->logoutServer();
    return waitUntilIdle();
}

bool ImClientFixture::waitUntilIdle(int timeoutMs) {
    // The order matters: once the threads have ended they can queue nothing more, so one delivery
    // afterwards catches everything. Delivering first would miss signals sent in between.
    if (!QThreadPool::globalInstance()->waitForDone(timeoutMs)) {
        return false;
    }
    QCoreApplication::sendPostedEvents();
    return true;
}

std::unique_ptr<XmppPeer> ImClientFixture::connectPeer(const ProsodyFixture& prosody, const QString& account,
                                                       const QString& resource) {
    auto peer = std::make_unique<XmppPeer>(account, passwordOf(account), prosody.domain(), prosody.port(),
                                           prosody.caFile(), resource);
    if (!peer->connectAndWait()) {
        return nullptr;
    }
    return peer;
}

ImSignals::ImSignals(LoginServer* server) {
    // Passing this as the context makes signals from other threads run the lambda in this object's
    // thread, so the lists need no lock.
    connect(server, &LoginServer::sigGetConReason, this,
            [this](const QString& reason) { reasons << reason; });
    connect(server, &LoginServer::sigGetLoginTime, this,
            [this](const QString& time, int userId) { loginTimes << qMakePair(time, userId); });
    connect(server, &LoginServer::sigGetHeartBeatCount, this, [this](int sent, int lost) {
        heartBeats << qMakePair(sent, lost);
        // Heartbeats and reconnections also share this list, which keeps their relative order, for
        // example "beat 3 1" and then "reconnect".
        events << QStringLiteral("beat %1 %2").arg(sent).arg(lost);
    });
    connect(server, &LoginServer::sigAddReconnectionNum, this, [this] {
        ++reconnections;
        events << QStringLiteral("reconnect");
    });
}

void ImSignals::clear() {
    reasons.clear();
    loginTimes.clear();
    heartBeats.clear();
    events.clear();
    reconnections = 0;
}
