/*
 * Drives SingleChat end to end through a running Prosody server, with 7pq2 connected as the other
 * side. initTestCase starts the server, connects the peer and logs in, and the tests after it rely
 * on that one session. What SingleChat sends is read from the peer's message list; what it
 * receives arrives through getSingleMsg and is collected in received. Both lists are emptied
 * before each test, so counts start at zero. SingleChat is a shared instance, so a test that gives
 * it another client has to put the logged-in one back.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "chat/chatpayload.h"
#include "chat/singlechat.h"
#include "im/loginserver.h"
#include "support/imclientfixture.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"

namespace {

// The two arguments of one getSingleMsg emission. The tests expect the number in the sender's
// account name as gid: 2 for 7pq2, 3 for 7pq3.
struct Received {
    QString body;
    int gid;
};

// The time written into a body is taken inside the call under test and cannot be known exactly, so
// each value between the two clock readings is tried, both ends included. Readings of 100 and 102
// accept a body made for 100, 101 or 102; an empty range accepts none.
bool sentInWindow(const QString& body, quint32 from, quint32 to,
                  const std::function<QString(quint32)>& expected) {
    for (quint32 t = from; t <= to; ++t) {
        if (body == expected(t)) {
            return true;
        }
    }
    return false;
}

}  // namespace

class TestSingleChat : public QObject {
    Q_OBJECT
    ProsodyFixture prosody;
    // Members are destroyed in reverse order, so this one goes before the server it was set up
    // with, and peer goes before both.
    ImClientFixture im;
    SingleChat* chat = SingleChat::getInstance();
    std::unique_ptr<XmppPeer> peer;  // 7pq2
    QVector<Received> received;

    // An address without a resource. Real stanzas carry one, so a sender is compared by this
    // prefix and a slash.
    QString peerJid() const { return im.bareJid(QStringLiteral("7pq2")); }
    QString clientJid() const { return im.bareJid(im.account()); }

    // Runs the event loop while it waits, which queued signals need to arrive. The count is the
    // total since init(), and more than asked for also passes, so a test that allows no extras has
    // to compare the size afterwards.
    bool waitForReceived(int count, int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return received.size() >= count; }, timeoutMs);
    }
    // Matches the whole body, so it suits texts that carry no send time. found may stay null when
    // only the arrival matters.
    bool peerGets(const QString& body, PeerMessage* found = nullptr) {
        return peer->waitForMessage(
            [&](const PeerMessage& m) { return m.type == QLatin1String("chat") && m.body == body; }, 10000,
            found);
    }

private slots:
    // The order counts: the accounts need a running server, the environment has to be set before
    // the login, and the peer is online before the first message is sent to it.
    void initTestCase() {
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(im.createAccounts(prosody, {"7pq2", "7pq3"}));
        prosody.applyToEnvironment();
        // With this as context the lambda runs in the test's thread even if the signal comes from
        // another one, so received needs no lock.
        connect(chat, &SingleChat::getSingleMsg, this, [this](const QString& body, int gid) {
            received.append({body, gid});
        });
        peer = im.connectPeer(prosody, QStringLiteral("7pq2"));
        QVERIFY(peer);

        // Before the login there is no client: nothing goes out, and the front end is told which message.
        QCOMPARE(chat->getPClient(), nullptr);
        QSignalSpy notSent(chat, &SingleChat::sendMsgFailed);
        chat->sendMsg(0, QStringLiteral("early"), peerJid(), QStringLiteral("u0"), false,
                      QStringLiteral("n"));
        // No wait before the check: the failure has to be reported before sendMsg returns.
        QCOMPARE(notSent.size(), 1);
        QCOMPARE(notSent.first(), (QVariantList{QStringLiteral("u0"), peerJid()}));
        // A receipt without a client is not reported, so the count stays at 1; the front end hears
        // of failed messages only.
        chat->_slot_Msgcallbcak(peerJid(), QStringLiteral("u0"));
        QCOMPARE(notSent.size(), 1);
        QVERIFY(im.logIn(prosody.port()));
        // The login itself has to hand its client to SingleChat; nothing in this test does it.
        QCOMPARE(chat->getPClient(), LoginServer::getInstance()->getPLoginClient());
        // Whatever was sent before reaches the peer before a message sent now.
        chat->sendMsg(0, QStringLiteral("first after login"), peerJid(), QStringLiteral("u1"), false,
                      QStringLiteral("n"));
        QVERIFY(peer->waitForMessage(
            [](const PeerMessage& m) { return m.body.contains(QStringLiteral("first after login")); }));
        // Exactly one: neither the early message nor its receipt was stored and sent after the
        // login.
        QCOMPARE(peer->messages().size(), 1);
    }
    void init() {
        received.clear();
        peer->clear();
    }

    void sendsThePayloadOfEveryType_data() {
        QTest::addColumn<int>("msgType");
        QTest::addColumn<QString>("data");
        // The backslashes are part of the data: the caller passes text that is already escaped for
        // a JSON string, while the file, img and voice rows pass whole objects.
        QTest::newRow("text") << 0 << QStringLiteral("你好 \\\"quoted\\\"");
        QTest::newRow("file") << 1 << QStringLiteral("{\"name\":\"a.txt\",\"size\":3}");
        QTest::newRow("img") << 2 << QStringLiteral("{\"file_height\":10}");
        QTest::newRow("voice") << 3 << QStringLiteral("{\"length\":4}");
        QTest::newRow("shaking") << 4 << QStringLiteral("shake");
    }
    void sendsThePayloadOfEveryType() {
        QFETCH(int, msgType);
        QFETCH(QString, data);
        // This reading and the one after the call enclose the moment at which sendMsg takes its
        // time.
        const quint32 before = chatpayload::currentSendTime();
        chat->sendMsg(msgType, data, peerJid(), QStringLiteral("u-1"), true, QStringLiteral("张三"));
        const quint32 after = chatpayload::currentSendTime();
        PeerMessage got;
        QVERIFY(peer->waitForMessage([](const PeerMessage& m) { return m.type == QLatin1String("chat"); },
                                     10000, &got));
        QVERIFY(got.from.startsWith(clientJid() + QLatin1Char('/')));
        // The expected body comes from the same chatpayload function, so this checks that the
        // arguments and the text get through unharmed, not the layout of the payload.
        QVERIFY2(sentInWindow(got.body, before, after,
                              [&](quint32 t) {
                                  return chatpayload::singleChatBody(msgType, data, QStringLiteral("张三"),
                                                                     QStringLiteral("u-1"), t);
                              }),
                 qPrintable(got.body));
    }

    // Type 5 still produces a stanza, but one with no body at all; hasBody is what the test goes
    // by.
    void typeWithoutSingleFormSendsAnEmptyChat() {
        chat->sendMsg(5, QStringLiteral("notice"), peerJid(), QStringLiteral("u-5"), false,
                      QStringLiteral("n"));
        PeerMessage got;
        QVERIFY(peer->waitForMessage([](const PeerMessage& m) { return m.type == QLatin1String("chat"); },
                                     10000, &got));
        QVERIFY(!got.hasBody);
    }

    void receiptsTravelUnchangedBothWays() {
        chat->_slot_Msgcallbcak(peerJid(), QStringLiteral("ab-12"));
        QVERIFY(peerGets(QStringLiteral("callbackmsg/ab-12")));

        // The way back: the front end gets the receipt as it was sent, without a time written into
        // it.
        peer->sendChat(clientJid(), QStringLiteral("callbackmsg/ab-12"));
        QVERIFY(waitForReceived(1));
        QCOMPARE(received.first().body, QStringLiteral("callbackmsg/ab-12"));
        QCOMPARE(received.first().gid, 2);
    }

    // One payload end to end; every receive rule is in tst_singlechatreceive.
    void receivedPayloadGetsTheReceiversTime() {
        // The sender's time is 7, far from any present clock reading, so a body passed on with its
        // old time cannot match the window below.
        const QString body = chatpayload::singleChatBody(0, QStringLiteral("hi"), QStringLiteral("李四"),
                                                         QStringLiteral("u"), 7);
        const quint32 before = chatpayload::currentSendTime();
        peer->sendChat(clientJid(), body);
        QVERIFY(waitForReceived(1));
        const quint32 after = chatpayload::currentSendTime();
        QCOMPARE(received.first().gid, 2);
        QVERIFY2(sentInWindow(received.first().body, before, after,
                              [&](quint32 t) { return chatpayload::receivedSingleChatBody(body, t); }),
                 qPrintable(received.first().body));
    }

    // A standard client sends chat states and receipts without a body: none reaches the front end or
    // plays the sound, the message after them does.
    void standardClientsBodylessMessagesAreDropped() {
        // Has to exist before the peer starts, or the sound of its message could be missed.
        LogCapture log;
        QProcess standardPeer;
        standardPeer.setProcessChannelMode(QProcess::ForwardedChannels);
        // The Debian interpreter, which has the Debian client library.
        standardPeer.start(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral(BRIMLO_SOURCE_DIR "/tests/chat/standardpeer.py"),
                            im.bareJid(QStringLiteral("7pq3")), im.passwordOf(QStringLiteral("7pq3")),
                            QString::number(prosody.port()), prosody.caFile(), clientJid()});
        // Blocks without running this thread's event loop; signals queued meanwhile are delivered
        // in waitForReceived below.
        QVERIFY(standardPeer.waitForFinished(20000));
        QCOMPARE(standardPeer.exitCode(), 0);
        QVERIFY(waitForReceived(1));
        // The marker went last on the same stream: whatever came before it has been handled.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().body, QStringLiteral("marker"));
        QCOMPARE(received.first().gid, 3);
        QCOMPARE(log.lines().filter(QStringLiteral("收到单聊消息，播放声音1")).size(), 1);
    }

    // A client that a relogin has replaced takes no message: each one that does not go out is reported
    // at once and logged without its text; receipts are logged.
    void messagesForAReplacedClientAreReportedNotDropped() {
        LogCapture log;
        // A client with no connection, on the stack. SingleChat must not keep it beyond this test.
        gloox::Client replaced(gloox::JID("7pq9@127.0.0.1/PC"), "unused");
        chat->setPClient(&replaced);
        QSignalSpy notSent(chat, &SingleChat::sendMsgFailed);
        chat->sendMsg(0, QStringLiteral("secret words"), peerJid(), QStringLiteral("u-lost"), false,
                      QStringLiteral("n"));
        chat->_slot_Msgcallbcak(peerJid(), QStringLiteral("u-receipt"));
        // Put back before the checks, since a failing check returns at once and would leave the
        // later tests with a client that is gone.
        chat->setPClient(LoginServer::getInstance()->getPLoginClient());

        // One entry for two failed sends: the message is reported, the receipt is found in the log
        // only.
        QCOMPARE(notSent.size(), 1);
        QCOMPARE(notSent.first(), (QVariantList{QStringLiteral("u-lost"), peerJid()}));
        const QStringList lines = log.lines();
        QCOMPARE(lines.filter(QStringLiteral("u-lost")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("u-receipt")).size(), 1);
        // The log names the lost message by its id and must not reveal what it said.
        QVERIFY(lines.filter(QStringLiteral("secret words")).isEmpty());

        // The current client sends again, and nothing of the lost message arrives later.
        chat->sendMsg(0, QStringLiteral("after"), peerJid(), QStringLiteral("u-after"), false,
                      QStringLiteral("n"));
        QVERIFY(peer->waitForMessage(
            [](const PeerMessage& m) { return m.body.contains(QStringLiteral("after")); }));
        QCOMPARE(notSent.size(), 1);
        // Messages of one stream arrive in order, so a stored copy of the lost message would
        // already be in this list.
        QCOMPARE(peer->messages().size(), 1);
    }

    // Goes in lockstep, each round waiting for both directions before the next. received grows
    // over the rounds, so after round i it holds i + 1 entries and entry i has to be that round's
    // receipt. The quotes in the search pin the whole text of the ping.
    void conversationBothWays() {
        for (int i = 0; i < 5; ++i) {
            chat->sendMsg(0, QStringLiteral("ping %1").arg(i), peerJid(), QStringLiteral("p%1").arg(i), false,
                          QStringLiteral("me"));
            PeerMessage got;
            QVERIFY(peer->waitForMessage(
                [&](const PeerMessage& m) { return m.body.contains(QStringLiteral("\"ping %1\"").arg(i)); },
                10000, &got));
            peer->sendChat(clientJid(), QStringLiteral("callbackmsg/p%1").arg(i));
            QVERIFY(waitForReceived(i + 1));
            QCOMPARE(received.at(i).body, QStringLiteral("callbackmsg/p%1").arg(i));
        }
    }
};

BRIMLO_TEST_MAIN(TestSingleChat)
#include "tst_singlechat.moc"
