// The connection to the IM server stalls (nothing forwarded, nothing closed): the heartbeat counts the
// unanswered pings, logs in again, and messages flow both ways on the new connection.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "chat/singlechat.h"
#include "faults/imfaults.h"
#include "support/tcpproxy.h"
#include "support/testenvironment.h"

using namespace imfaults;

class TestImStall : public QObject {
    Q_OBJECT
private slots:
    // The heartbeat would keep the process alive past the test.
    void cleanupTestCase() { LoginServer::getInstance()->logoutServer(); }

    void stalledConnectionLogsInAgain() {
        ProsodyFixture prosody;
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        prosody.applyToEnvironment();
        QVERIFY(createAccounts(prosody));
        TcpProxy proxy;
        QVERIFY(proxy.start(prosody.port()));

        QStringList chats;
        int sent = 0;
        int lost = 0;
        int reconnections = 0;
        QObject receiver;  // ends the connections below before the variables they use
        connect(SingleChat::getInstance(), &SingleChat::getSingleMsg, &receiver,
                [&](const QString& body, int gid) {
                    QCOMPARE(gid, 2);
                    chats << QJsonDocument::fromJson(body.toUtf8())
                                 .object()
                                 .value(QStringLiteral("data"))
                                 .toString();
                });
        connect(LoginServer::getInstance(), &LoginServer::sigGetHeartBeatCount, &receiver, [&](int s, int l) {
            sent = s;
            lost = l;
        });
        connect(LoginServer::getInstance(), &LoginServer::sigAddReconnectionNum, &receiver,
                [&] { ++reconnections; });

        HelperClient helper(prosody.port(), testenv::home() + QStringLiteral("/helper"));
        ConnectedCount connected;
        login(proxy.port());
        QVERIFY(connected.waitFor(1, 15000));
        QVERIFY(helper.waitFor(QStringLiteral("connected"), 15000));
        helper.command(QStringLiteral("chat %1 before").arg(bareJid(1)));
        QTRY_VERIFY_WITH_TIMEOUT(chats.contains(QStringLiteral("before")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sent >= 1, 5000);

        // Every ping counted so far must be answered before the stall, or its lost answer would add to
        // the four. A message there and back goes out after those pings and returns after their answers.
        int sentBeforeStall = 0;
        for (int round = 0; sentBeforeStall != sent; ++round) {
            sentBeforeStall = sent;
            const QString flush = QStringLiteral("flush-%1").arg(round);
            SingleChat::getInstance()->sendMsg(0, flush, bareJid(2), flush, false, QStringLiteral("me"));
            QVERIFY(helper.waitFor(QStringLiteral("chat 1 ") + flush, 10000));
            helper.command(QStringLiteral("chat %1 %2-back").arg(bareJid(1), flush));
            QTRY_VERIFY_WITH_TIMEOUT(chats.contains(flush + QStringLiteral("-back")), 10000);
        }
        proxy.setForwarding(false);
        // Four pings go unanswered; the connection may then come back, the relogin follows regardless.
        QTRY_VERIFY_WITH_TIMEOUT(sent >= sentBeforeStall + 4, 50000);
        QCOMPARE(reconnections, 0);
        proxy.setForwarding(true);
        QTRY_COMPARE_WITH_TIMEOUT(reconnections, 1, 30000);
        QVERIFY(connected.waitFor(2, 30000));
        QCOMPARE(lost, 4);

        const QString mine = QStringLiteral("after-stall-mine");
        SingleChat::getInstance()->sendMsg(0, mine, bareJid(2), mine, false, QStringLiteral("me"));
        QVERIFY(helper.waitFor(QStringLiteral("chat 1 ") + mine, 10000));
        helper.command(QStringLiteral("chat %1 after-stall-theirs").arg(bareJid(1)));
        QTRY_VERIFY_WITH_TIMEOUT(chats.contains(QStringLiteral("after-stall-theirs")), 10000);
        QCOMPARE(chats.count(QStringLiteral("after-stall-theirs")), 1);
    }
};

BRIMLO_TEST_MAIN(TestImStall)
#include "tst_imstall.moc"
