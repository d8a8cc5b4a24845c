#include <QtTest>

#include "im/loginserver.h"
#include "support/imclientfixture.h"
#include "support/prosodyfixture.h"
#include "support/testenvironment.h"

// A server that answers every ping: the heartbeat never relogins, and it runs again after a new login.
class TestHeartbeatAnswered : public QObject {
    Q_OBJECT
    ProsodyFixture prosody;

    void login(LoginServer* server) {
        server->loginSeverfunction(QStringLiteral("57"), QStringLiteral("pw57"), QStringLiteral("im.example"),
                                   prosody.domain(), QString::number(prosody.port()), QStringLiteral("2"));
    }

private slots:
    void initTestCase() {
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(prosody.createAccount(QStringLiteral("2pq57"), QStringLiteral("pw57")));
    }

    void answeredPingsNeverRelogin() {
        LoginServer* server = LoginServer::getInstance();
        ImSignals seen(server);
        login(server);
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(connectedText()), 10000);
        const int cycle = LoginServer::heartBeatPauseMs;
        QTRY_COMPARE_WITH_TIMEOUT(seen.heartBeats.size(), 5, 5 * cycle);
        QCOMPARE(seen.events, QStringList({"beat 1 0", "beat 2 0", "beat 3 0", "beat 4 0", "beat 5 0"}));
        QCOMPARE(seen.reasons, QStringList{connectedText()});
    }

    void heartbeatRunsAgainAfterLogoutAndLogin() {
        LoginServer* server = LoginServer::getInstance();
        ImSignals seen(server);
        server->logoutServer();
        QTRY_VERIFY(seen.reasons.contains(failedText()));
        // The running loop notices the logout at its next test and ends.
        QTest::qWait(LoginServer::heartBeatPauseMs + 1000);
        QVERIFY(seen.heartBeats.isEmpty());

        login(server);
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(connectedText()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.heartBeats.value(0), qMakePair(6, 0), 2000);
        server->logoutServer();
    }
};

BRIMLO_TEST_MAIN(TestHeartbeatAnswered)
#include "tst_heartbeat_answered.moc"
