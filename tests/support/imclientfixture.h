#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "im/loginserver.h"
#include "support/prosodyfixture.h"
#include "support/xmpppeer.h"

// The client under test in this process, logged in through LoginServer as organisation 7, user 1
// (account 7pq1). Every account on the test server has the password "Pw-" + its name; peers are plain
// clients (XmppPeer). At the end it logs out and waits until the client's threads have ended: a client
// still logged in keeps its heartbeat in the global thread pool, which the application waits for when it
// ends. Create it after the application object and after the ProsodyFixture it is used with.
class ImClientFixture : public QObject {
public:
    ImClientFixture();
    ~ImClientFixture() override;
    ImClientFixture(const ImClientFixture&) = delete;
    ImClientFixture& operator=(const ImClientFixture&) = delete;

    static QString organisation() { return QStringLiteral("7"); }
    static QString userId() { return QStringLiteral("1"); }
    static QString accountOf(int user) {
        return organisation() + QStringLiteral("pq") + QString::number(user);
    }
    static QString account() { return accountOf(1); }
    static QString passwordOf(const QString& account) { return QStringLiteral("Pw-") + account; }
    static QString password() { return passwordOf(account()); }
    // On the test server's host.
    static QString bareJid(const QString& account) { return account + QStringLiteral("@127.0.0.1"); }

    // The client's own account and the given ones.
    static bool createAccounts(ProsodyFixture& prosody, const QStringList& others);

    // Starts a login of the client to the server on 127.0.0.1:port without waiting.
    void startLogin(quint16 port);
    // Logs in and waits until the client is connected.
    bool logIn(quint16 port, int timeoutMs = 15000);
    // Asks LoginServer for a relogin and waits until the new client is connected.
    bool relogin(int timeoutMs = 15000);
    // Waits until LoginServer has reported count clients connected since this fixture was made.
    bool waitForConnections(int count, int timeoutMs = 15000);
    int connections() const { return m_connections; }
    // The client LoginServer reported connected last.
    gloox::Client* lastConnected() const { return m_lastConnected; }
    // Logs out and waits until the client's threads have ended (see waitUntilIdle).
    bool logOut();
    // Waits (bounded) until the client's threads (receive loops, heartbeat) have all ended, then delivers
    // the signals they queued for this thread: no signal of theirs is still to come.
    static bool waitUntilIdle(int timeoutMs = 5000);

    // A plain client of the given account, connected.
    static std::unique_ptr<XmppPeer> connectPeer(const ProsodyFixture& prosody, const QString& account,
                                                 const QString& resource = QStringLiteral("peer"));

private:
    int m_connections = 0;
    gloox::Client* m_lastConnected = nullptr;
};

// The front end's view of LoginServer: its signals, delivered queued on the main thread as the front end
// gets them.
class ImSignals : public QObject {
public:
    explicit ImSignals(LoginServer* server);
    void clear();

    QStringList reasons;
    QVector<QPair<QString, int>> loginTimes;
    QVector<QPair<int, int>> heartBeats;
    QStringList events;
    int reconnections = 0;
};

inline QString connectedText() {
    return QStringLiteral("即时通讯服务连接成功");
}
inline QString failedText() {
    return QStringLiteral("即时通讯服务连接失败");
}
