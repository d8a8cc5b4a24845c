#include <QtTest>

#include "im/loginserver.h"
#include "support/imclientfixture.h"
#include "support/logcapture.h"
#include "support/prosodyfixture.h"
#include "support/tcpproxy.h"
#include "support/testenvironment.h"

namespace {
const int shortCycleMs = 250;
}  // namespace

// A connection that goes silent, or a server that answers every ping with an error: four pings without
// an answer, then the relogin in the fifth cycle.
class TestHeartbeatSilent : public QObject {
    Q_OBJECT
    ProsodyFixture prosody;
    TcpProxy proxy;

private slots:
    void initTestCase() {
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(prosody.createAccount(QStringLiteral("2pq57"), QStringLiteral("pw57")));
        QVERIFY(proxy.start(prosody.port()));
        LoginServer::getInstance()->setHeartBeatIntervalMs(shortCycleMs);
    }
    void cleanupTestCase() {
        LoginServer::getInstance()->logoutServer();
        QVERIFY(ImClientFixture::waitUntilIdle());
    }

    void silentServerLeadsToReloginInTheFifthCycle() {
        LoginServer* server = LoginServer::getInstance();
        ImSignals seen(server);
        LogCapture log;
        // Silence falls on the receive thread before it can send the first ping.
        QMetaObject::Connection silence = connect(
            server, &LoginServer::clientConnected, server, [this] { proxy.setForwarding(false); },
            Qt::DirectConnection);
        server->loginSeverfunction(QStringLiteral("57"), QStringLiteral("pw57"), QStringLiteral("im.example"),
                                   prosody.domain(), QString::number(proxy.port()), QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(connectedText()), 10000);
        disconnect(silence);

        const int cycle = shortCycleMs;
        QTRY_COMPARE_WITH_TIMEOUT(seen.reconnections, 1, 20 * cycle);
        QTRY_COMPARE_WITH_TIMEOUT(seen.events.size(), 6, 1000);
        QCOMPARE(seen.events,
                 QStringList({"beat 1 0", "beat 2 0", "beat 3 0", "beat 4 0", "reconnect", "beat 5 4"}));
        QVERIFY(
            log.contains(QStringLiteral("发送心跳包总数 5 发送心跳包丢失数 4 发送心跳包丢iBeatCount数 4")));
        // The silenced client was let go with a disconnect of its own.
        QTRY_VERIFY(log.contains(
            QStringLiteral("LoginServer::onResourceBindError 用户(或更高级别的协议)请求断开连接\n")));
        QVERIFY(!log.contains(QStringLiteral("pw57")));

        // The network comes back; the front end asks for a relogin and the heartbeat goes on.
        proxy.setForwarding(true);
        seen.clear();
        server->reloginSever();
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(connectedText()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.heartBeats.value(0), qMakePair(6, 4), 8 * cycle);
        server->logoutServer();
        QVERIFY(ImClientFixture::waitUntilIdle());
    }

    // Pings to a domain the server cannot reach come back as errors: data arrives every cycle, but none
    // of it is an answer, so the connection counts as lost like a silent one.
    void errorAnswersLeadToRelogin() {
        LoginServer* server = LoginServer::getInstance();
        qputenv("BRIMLO_XMPP_DOMAIN", "unreachable.invalid");
        LogCapture log;
        ImClientFixture::waitUntilIdle();
        ImSignals before(server);
        server->loginSeverfunction(QStringLiteral("57"), QStringLiteral("pw57"), QStringLiteral("im.example"),
                                   prosody.domain(), QString::number(prosody.port()), QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(before.reconnections, 1, 20 * shortCycleMs);
        server->logoutServer();
        QVERIFY(ImClientFixture::waitUntilIdle());
        prosody.applyToEnvironment();
        // Four pings with error answers, the relogin in the fifth cycle; the counters go on from before.
        QVERIFY(before.heartBeats.size() >= 5);
        const int sent = before.heartBeats.first().first;
        const int lost = before.heartBeats.first().second;
        QCOMPARE(
            before.events.mid(0, 6),
            QStringList({QStringLiteral("beat %1 %2").arg(sent).arg(lost),
                         QStringLiteral("beat %1 %2").arg(sent + 1).arg(lost),
                         QStringLiteral("beat %1 %2").arg(sent + 2).arg(lost),
                         QStringLiteral("beat %1 %2").arg(sent + 3).arg(lost), QStringLiteral("reconnect"),
                         QStringLiteral("beat %1 %2").arg(sent + 4).arg(lost + 4)}));
        QVERIFY(!log.contains(QStringLiteral("心跳包应答延迟，连接仍有数据")));
    }
};

BRIMLO_TEST_MAIN(TestHeartbeatSilent)
#include "tst_heartbeat_silent.moc"
