// The connection to the IM server stalls (nothing forwarded, nothing closed): the heartbeat counts the
// unanswered pings, logs in again, and messages flow both ways on the new connection.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "chat/singlechat.h"
#include "faults/helperclient.h"
#include "support/imclientfixture.h"
#include "support/tcpproxy.h"
#include "support/testenvironment.h"

class TestImStall : public QObject {
    Q_OBJECT
    ImClientFixture im;

private slots:
    // A tenth of the program's pace: the four lost pings and the relogin come within seconds.
    void initTestCase() { LoginServer::getInstance()->setHeartBeatIntervalMs(1000); }

    void stalledConnectionLogsInAgain() {
        ProsodyFixture prosody;
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        prosody.applyToEnvironment();
        QVERIFY(im.createAccounts(prosody, {im.accountOf(2)}));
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
        QVERIFY(im.logIn(proxy.port()));
        QVERIFY(helper.waitFor(QStringLiteral("connected"), 15000));
        helper.command(QStringLiteral("chat %1 before").arg(im.bareJid(im.account())));
        QTRY_VERIFY_WITH_TIMEOUT(chats.contains(QStringLiteral("before")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sent >= 1, 5000);

        // Every ping counted so far must be answered before the stall, or its lost answer would add to
        // the four. A message there and back goes out after those pings and returns after their answers.
        int sentBeforeStall = 0;
        for (int round = 0; sentBeforeStall != sent; ++round) {
            sentBeforeStall = sent;
            const QString flush = QStringLiteral("flush-%1").arg(round);
            SingleChat::getInstance()->sendMsg(0, flush, im.bareJid(im.accountOf(2)), flush, false,
                                               QStringLiteral("me"));
            QVERIFY(helper.waitFor(QStringLiteral("chat 1 ") + flush, 10000));
            helper.command(QStringLiteral("chat %1 %2-back").arg(im.bareJid(im.account()), flush));
            QTRY_VERIFY_WITH_TIMEOUT(chats.contains(flush + QStringLiteral("-back")), 10000);
        }
        proxy.setForwarding(false);
        // Four pings go unanswered; the connection may then come back, the relogin follows regardless.
        QTRY_VERIFY_WITH_TIMEOUT(sent >= sentBeforeStall + 4, 50000);
        QCOMPARE(reconnections, 0);
        proxy.setForwarding(true);
        QTRY_COMPARE_WITH_TIMEOUT(reconnections, 1, 30000);
        QVERIFY(im.waitForConnections(2, 30000));
        QCOMPARE(lost, 4);

        const QString mine = QStringLiteral("after-stall-mine");
        SingleChat::getInstance()->sendMsg(0, mine, im.bareJid(im.accountOf(2)), mine, false,
                                           QStringLiteral("me"));
        QVERIFY(helper.waitFor(QStringLiteral("chat 1 ") + mine, 10000));
        helper.command(QStringLiteral("chat %1 after-stall-theirs").arg(im.bareJid(im.account())));
        QTRY_VERIFY_WITH_TIMEOUT(chats.contains(QStringLiteral("after-stall-theirs")), 10000);
        QCOMPARE(chats.count(QStringLiteral("after-stall-theirs")), 1);
    }
};

BRIMLO_TEST_MAIN(TestImStall)
#include "tst_imstall.moc"
