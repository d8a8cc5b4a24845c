// The IM server killed and started again while two clients are logged in and in a room: both come back by
// themselves, and one-to-one and room messages sent after that all arrive.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "faults/helperclient.h"
#include "support/imclientfixture.h"
#include "support/testenvironment.h"

namespace {

// A tenth of the program's pace: the relogins come within seconds.
constexpr int heartbeatMs = 1000;

// Text that is no JSON object, or whose data is not a string, gives an empty string, so such a
// message is still collected but never matches an awaited text.
QString dataOf(const QString& body) {
    return QJsonDocument::fromJson(body.toUtf8()).object().value(QStringLiteral("data")).toString();
}

}  // namespace

// The slots connected in initTestCase collect what this client receives, while the helper stands
// for the second client and reports what it receives itself. The same exchange runs before and
// after the server is killed, so a failure in the second run alone points at the recovery.
class TestImRecovery : public QObject {
    Q_OBJECT
    ImClientFixture im;

private slots:
    void initTestCase() {
        // Set before any login, so that the connection made later already works at the short
        // interval.
        LoginServer::getInstance()->setHeartBeatIntervalMs(heartbeatMs);
        // With this object as context, a signal from another thread is queued to the test's
        // thread. The lists need no lock for that reason, but they grow only while the event loop
        // runs, as it does inside the retrying checks.
        connect(SingleChat::getInstance(), &SingleChat::getSingleMsg, this,
                [this](const QString& body, int) { m_chats << dataOf(body); });
        connect(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg, this,
                [this](const QString& first, const QString& second) {
                    // The body can be either of the two arguments; it is recognised by its opening
                    // brace.
                    m_roomMessages << dataOf(first.startsWith(QLatin1Char('{')) ? first : second);
                });
    }

    void serverRestartWithTwoClientsInARoom() {
        ProsodyFixture prosody;
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        prosody.applyToEnvironment();
        QVERIFY(im.createAccounts(prosody, {im.accountOf(2)}));
        const QString room = QStringLiteral("recovery@") + prosody.conferenceHost();

        HelperClient helper(prosody.port(), testenv::home() + QStringLiteral("/helper"));
        QVERIFY(im.logIn(prosody.port()));
        QVERIFY(helper.waitFor(QStringLiteral("connected"), 15000));
        QVERIFY(TalkRoomIntface::_sgetInstance()->_bAddGroudRoom(room, QString()));
        helper.command(QStringLiteral("room ") + room);
        // One round first proves that both clients, the room and the collecting work before the
        // server goes away.
        exchange(helper, room, QStringLiteral("before"), 1);

        prosody.kill();
        QVERIFY2(prosody.restart(), qPrintable(prosody.lastError()));

        // The heartbeats notice the silence and log in again (four unanswered pings, heartbeatMs apart).
        QVERIFY(im.waitForConnections(2, 90000));
        // The 2 counts the login before the kill, whose "connected" would otherwise satisfy the
        // wait at once.
        QVERIFY(helper.waitFor(QStringLiteral("connected"), 90000, 2));
        // Neither client is told to enter the room again, so this passes only if both are back in
        // it by themselves.
        exchange(helper, room, QStringLiteral("after"), 10);
    }

private:
    // Both directions, one to one and through the room; every message must arrive exactly as sent.
    void exchange(HelperClient& helper, const QString& room, const QString& tag, int count) {
        // Room messages sent before both sides are in the room could be missed, so a probe has to
        // get through first.
        QVERIFY(syncRoom(helper, room, tag,
                         [this](const QString& text) { return m_roomMessages.contains(text); }));
        // Everything is sent before anything is awaited, so the messages of both directions are
        // under way together.
        for (int i = 0; i < count; ++i) {
            const QString mine = QStringLiteral("%1-mine-%2").arg(tag).arg(i);
            const QString theirs = QStringLiteral("%1-theirs-%2").arg(tag).arg(i);
            SingleChat::getInstance()->sendMsg(0, mine, im.bareJid(im.accountOf(2)), mine, false,
                                               QStringLiteral("me"));
            helper.command(QStringLiteral("chat %1 %2").arg(im.bareJid(im.account()), theirs));
            TalkRoomIntface::_sgetInstance()->sendGroudRoomMsg(
                0, mine + QStringLiteral("-room"), room, QStringLiteral("me"), QStringLiteral("room"), mine);
            helper.command(QStringLiteral("roommsg %1 %2-room").arg(room, theirs));
        }
        // The texts are built again exactly as in the sending loop; both must change together.
        for (int i = 0; i < count; ++i) {
            const QString mine = QStringLiteral("%1-mine-%2").arg(tag).arg(i);
            const QString theirs = QStringLiteral("%1-theirs-%2").arg(tag).arg(i);
            QVERIFY2(helper.waitFor(QStringLiteral("chat 1 ") + mine, 10000), qPrintable(mine));
            QVERIFY2(helper.waitFor(QStringLiteral("room ") + mine + QStringLiteral("-room"), 10000),
                     qPrintable(mine));
            // The list compares whole entries, so "after-theirs-1" is not satisfied by
            // "after-theirs-1-room".
            QTRY_VERIFY_WITH_TIMEOUT(m_chats.contains(theirs), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(m_roomMessages.contains(theirs + QStringLiteral("-room")), 10000);
            QCOMPARE(m_chats.count(theirs), 1);
        }
    }

    // Neither list is emptied between the two exchanges; the tag in each text keeps "before" and
    // "after" apart.
    QStringList m_chats;
    QStringList m_roomMessages;
};

BRIMLO_TEST_MAIN(TestImRecovery)
#include "tst_imrecovery.moc"
