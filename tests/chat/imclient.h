/*
 * Gives chat tests the shared steps for bringing the client under test and its peers online
 * against one ProsodyFixture. Accounts have to exist first: createAccounts gives each peer a
 * password derived from its name, and connectPeer derives the same one again. login and relogin go
 * through the LoginServer singleton and use a ConnectedWatch to turn its signal into a yes or no.
 */
#pragma once

#include <gloox/client.h>

#include <QDeadlineTimer>
#include <QtTest>
#include <memory>

#include "im/loginserver.h"
#include "support/prosodyfixture.h"
#include "support/xmpppeer.h"

// The client under test logs in through LoginServer as organisation 7, user 1 (account 7pq1);
// peers are plain clients on the same server.
namespace imclient {

const QString organisation = QStringLiteral("7");
const QString userId = QStringLiteral("1");
const QString account = QStringLiteral("7pq1");
// Equals passwordOf(account), so connectPeer can also open a further connection on the client's
// own account.
const QString password = QStringLiteral("Pw-7pq1");

inline QString passwordOf(const QString& peerAccount) {
    return QStringLiteral("Pw-") + peerAccount;
}

// Stops at the first account that cannot be created; those made before it stay.
inline bool createAccounts(ProsodyFixture& prosody, const QStringList& peerAccounts) {
    if (!prosody.createAccount(account, password)) {
        return false;
    }
    for (const QString& peer : peerAccounts) {
        if (!prosody.createAccount(peer, passwordOf(peer))) {
            return false;
        }
    }
    return true;
}

// Waits for the next client LoginServer reports as connected.
class ConnectedWatch : public QObject {
public:
    ConnectedWatch() {
        connect(LoginServer::getInstance(), &LoginServer::clientConnected, this,
                [this](gloox::Client* client) { connected = client; });
    }
    bool wait(int timeoutMs = 10000) {
        QDeadlineTimer deadline(timeoutMs);
        // qWait runs the event loop so that the signal can arrive. If it came before wait was
        // called, the loop is skipped.
        while (connected == nullptr && !deadline.hasExpired()) {
            QTest::qWait(10);
        }
        return connected != nullptr;
    }
    gloox::Client* connected = nullptr;
};

inline bool login(const ProsodyFixture& prosody) {
    // Has to exist before the login starts, or a signal sent during the call would be missed.
    ConnectedWatch watch;
    LoginServer::getInstance()->loginSeverfunction(userId, password, prosody.domain(), prosody.domain(),
                                                   QString::number(prosody.port()), organisation);
    return watch.wait();
}

inline bool relogin() {
    // A fresh watch starts at null, so an earlier login is not counted.
    ConnectedWatch watch;
    LoginServer::getInstance()->reloginSever();
    return watch.wait();
}

inline std::unique_ptr<XmppPeer> connectPeer(const ProsodyFixture& prosody, const QString& peerAccount,
                                             const QString& resource = QStringLiteral("peer")) {
    auto peer = std::make_unique<XmppPeer>(peerAccount, passwordOf(peerAccount), prosody.domain(),
                                           prosody.port(), prosody.caFile(), resource);
    if (!peer->connectAndWait()) {
        return nullptr;
    }
    return peer;
}

inline QString bareJid(const ProsodyFixture& prosody, const QString& accountName) {
    return accountName + QLatin1Char('@') + prosody.domain();
}

}  // namespace imclient
