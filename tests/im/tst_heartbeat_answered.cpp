#include <QElapsedTimer>
#include <QtTest>

#include "im/loginserver.h"
#include "support/imclientfixture.h"
#include "support/prosodyfixture.h"
#include "support/testenvironment.h"

namespace {
// Short enough for a fast run, long enough for loopback answers under the sanitizers.
const int shortCycleMs = 250;
}  // namespace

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
        LoginServer::getInstance()->setHeartBeatIntervalMs(shortCycleMs);
    }
    void cleanupTestCase() {
        LoginServer::getInstance()->logoutServer();
        QVERIFY(ImClientFixture::waitUntilIdle());
    }

    void answeredPingsNeverRelogin() {
        LoginServer* server = LoginServer::getInstance();
        ImSignals seen(server);
        login(server);
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(connectedText()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.heartBeats.size(), 5, 20 * shortCycleMs);
        QCOMPARE(seen.events, QStringList({"beat 1 0", "beat 2 0", "beat 3 0", "beat 4 0", "beat 5 0"}));
        QCOMPARE(seen.reasons, QStringList{connectedText()});
    }

    void heartbeatRunsAgainAfterLogoutAndLogin() {
        LoginServer* server = LoginServer::getInstance();
        ImSignals before(server);
        QTRY_VERIFY_WITH_TIMEOUT(!before.heartBeats.isEmpty(), 4 * shortCycleMs);
        server->logoutServer();
        // The logout cuts the pause short: the loop ends, and what it still sent has been delivered.
        QVERIFY(ImClientFixture::waitUntilIdle());
        const int sentBeforeLogout = before.heartBeats.last().first;
        ImSignals seen(server);

        login(server);
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(connectedText()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.heartBeats.isEmpty(), 4 * shortCycleMs);
        // A new loop, and the counters go on.
        QCOMPARE(seen.heartBeats.first(), qMakePair(sentBeforeLogout + 1, 0));
        server->logoutServer();
        QVERIFY(ImClientFixture::waitUntilIdle());
    }

    // The program's own pace, once: a ping every 10 s.
    void realPaceIsTenSeconds() {
        LoginServer* server = LoginServer::getInstance();
        server->setHeartBeatIntervalMs(Heartbeat::defaultIntervalMs);
        ImSignals seen(server);
        login(server);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.heartBeats.isEmpty(), 10000);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        QTRY_COMPARE_WITH_TIMEOUT(seen.heartBeats.size(), 2, 15000);
        QVERIFY2(sinceFirst.elapsed() >= 9000, qPrintable(QString::number(sinceFirst.elapsed())));
        QCOMPARE(seen.heartBeats.at(1).first, seen.heartBeats.at(0).first + 1);
        server->setHeartBeatIntervalMs(shortCycleMs);
    }
};

BRIMLO_TEST_MAIN(TestHeartbeatAnswered)
#include "tst_heartbeat_answered.moc"
