/*
 * Runs DesktopNotifications against a notification service that the tests hold themselves,
 * m_server, which records the notices and close requests it gets and can send signals back. Each
 * notification test makes its own DesktopNotifications, calls it and then waits with the QTRY
 * macros, because answers arrive only while the event loop runs. The service is started once and
 * shared, and its two lists are emptied before each test, so counts begin at zero. The last test
 * needs no service: it feeds the text shortening directly from a table.
 */
#include <QDBusConnection>
#include <QSignalSpy>
#include <QtTest>

#include "app/desktopnotifications.h"
#include "support/notificationbus.h"
#include "support/testenvironment.h"

class TestDesktopNotifications : public QObject {
    Q_OBJECT
    NotificationBus m_server;

private slots:
    // The order matters: Qt opens the session bus on the first sessionBus() call and keeps that
    // connection, so the environment has to be set before it.
    void initTestCase() {
        QVERIFY2(m_server.start(), qPrintable(m_server.lastError()));
        m_server.applyToEnvironment();
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    // Only the two lists are reset. Ids are not assumed to restart, so the tests read them from
    // lastId or from a recorded notice instead of expecting fixed numbers.
    void init() {
        m_server.notices.clear();
        m_server.closed.clear();
    }

    void noticeIsPlainShortTextAndOnePerConversation() {
        DesktopNotifications notifications;
        notifications.notify(QStringLiteral("2pq57"), QStringLiteral("李四"),
                             QStringLiteral("<b>hi</b> & <a href='x'>y</a>"));
        QTRY_COMPARE(m_server.notices.size(), 1);
        // Taken as a copy, since later notices make the list grow.
        const NotificationBus::Notice first = m_server.notices.at(0);
        QCOMPARE(first.appName, QStringLiteral("Brimlo"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("李四"));
        // Markup in a message must arrive as visible text: angle brackets and the ampersand are
        // escaped, while the single quotes stay as they are.
        QCOMPARE(first.body, QStringLiteral("&lt;b&gt;hi&lt;/b&gt; &amp; &lt;a href='x'&gt;y&lt;/a&gt;"));
        QCOMPARE(first.actions.value(0), QStringLiteral("default"));

        // A newer message of the same conversation replaces its notice, once the service has named it.
        QTRY_VERIFY(notifications.hasNotice(QStringLiteral("2pq57")));
        // Read before the next notify(), because the notice of another conversation changes
        // lastId.
        const uint id = m_server.lastId;
        notifications.notify(QStringLiteral("2pq58"), QStringLiteral("王五"), QStringLiteral("one"));
        notifications.notify(QStringLiteral("2pq57"), QStringLiteral("李四"), QString(500, QLatin1Char('x')));
        QTRY_COMPARE(m_server.notices.size(), 3);
        // The notice of 2pq58 is new and replaces nothing (0), although 2pq57 already has one; the
        // next line shows the second notice of 2pq57 taking over the first one's id.
        QCOMPARE(m_server.notices.at(1).replacesId, 0u);
        QCOMPARE(m_server.notices.at(2).replacesId, id);
        const NotificationBus::Notice replaced = m_server.notices.last();
        // The ellipsis counts towards the limit: 500 letters end up at exactly kMaxBodyLength
        // characters, the last of which is U+2026.
        QCOMPARE(replaced.body.size(), DesktopNotifications::kMaxBodyLength);
        QVERIFY(replaced.body.endsWith(QChar(0x2026)));
    }

    void clickOpensItsConversationOnly() {
        DesktopNotifications notifications;
        QSignalSpy activated(&notifications, &DesktopNotifications::activated);
        notifications.notify(QStringLiteral("room1"), QStringLiteral("项目组"), QStringLiteral("hello"));
        QTRY_VERIFY(notifications.hasNotice(QStringLiteral("room1")));
        const uint first = m_server.lastId;
        notifications.notify(QStringLiteral("room2"), QStringLiteral("其他组"), QStringLiteral("hello"));
        QTRY_VERIFY(notifications.hasNotice(QStringLiteral("room2")));
        const uint second = m_server.lastId;

        // Signals of one sender arrive in order: the last one shows that the earlier ones were handled.
        m_server.emitSignal(QStringLiteral("ActionInvoked"), {second + 100, QStringLiteral("default")});
        // Two signals that must open nothing: the one above names an id that belongs to neither
        // notice, and this one has the right id but an action other than "default".
        m_server.emitSignal(QStringLiteral("ActionInvoked"), {first, QStringLiteral("other")});
        m_server.emitSignal(QStringLiteral("ActionInvoked"), {first, QStringLiteral("default")});
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("room1"));

        // Closed by the service: a late click on it names nothing.
        m_server.emitSignal(QStringLiteral("NotificationClosed"), {first, 2u});
        m_server.emitSignal(QStringLiteral("ActionInvoked"), {first, QStringLiteral("default")});
        m_server.emitSignal(QStringLiteral("ActionInvoked"), {second, QStringLiteral("default")});
        // Two in total: room1 from before and now room2. Had the click on the closed notice
        // counted, room1 would stand at index 1 as well.
        QTRY_COMPARE(activated.size(), 2);
        QCOMPARE(activated.at(1).at(0).toString(), QStringLiteral("room2"));
        QVERIFY(!notifications.hasNotice(QStringLiteral("room1")));
    }

    void openingTheConversationWithdrawsItsNotice() {
        DesktopNotifications notifications;
        notifications.notify(QStringLiteral("2pq60"), QStringLiteral("赵六"), QStringLiteral("hello"));
        QTRY_COMPARE(m_server.notices.size(), 1);
        // The notice has to be named by the service before its id can be read here and expected in
        // the close request.
        QTRY_VERIFY(notifications.hasNotice(QStringLiteral("2pq60")));
        const uint id = m_server.lastId;
        notifications.withdraw(QStringLiteral("2pq60"));
        QTRY_COMPARE(m_server.closed, QList<uint>{id});
        // Neither a second withdrawal nor one for an unknown conversation may send a close
        // request.
        notifications.withdraw(QStringLiteral("2pq60"));
        notifications.withdraw(QStringLiteral("never-notified"));
        // Nothing can be waited for when nothing should happen, so a further notice serves as a
        // marker: once it has arrived, the close requests are still one.
        notifications.notify(QStringLiteral("marker2"), QStringLiteral("m"), QStringLiteral("m"));
        QTRY_COMPARE(m_server.notices.size(), 2);
        QCOMPARE(m_server.closed.size(), 1);
    }

    // A peer's flood of messages: while the service has not answered, newer notices wait and only the
    // newest follows, replacing the first; withdrawing meanwhile closes it once it is named.
    void floodOfMessagesShowsOneNotice() {
        DesktopNotifications notifications;
        // The loop does not return to the event loop, so no answer is handled between the calls:
        // "flood 0" goes out, 1 to 498 are each overtaken while waiting, and "flood 499" follows.
        for (int i = 0; i < 500; ++i) {
            notifications.notify(QStringLiteral("2pq61"), QStringLiteral("钱七"),
                                 QStringLiteral("flood %1").arg(i));
        }
        QTRY_VERIFY(notifications.hasNotice(QStringLiteral("2pq61")));
        QTRY_COMPARE(m_server.notices.size(), 2);
        QCOMPARE(m_server.notices.at(0).body, QStringLiteral("flood 0"));
        QCOMPARE(m_server.notices.at(1).body, QStringLiteral("flood 499"));
        QCOMPARE(m_server.notices.at(1).replacesId, m_server.notices.at(0).id);

        notifications.notify(QStringLiteral("2pq62"), QStringLiteral("孙八"), QStringLiteral("one"));
        notifications.notify(QStringLiteral("2pq62"), QStringLiteral("孙八"), QStringLiteral("two"));
        // Withdrawn before the service's answer is handled: the waiting "two" is dropped, and
        // "one" is closed as soon as its id is known.
        notifications.withdraw(QStringLiteral("2pq62"));
        QTRY_COMPARE(m_server.closed.size(), 1);
        QCOMPARE(m_server.closed.first(), m_server.notices.last().id);
        QCOMPARE(m_server.notices.last().body, QStringLiteral("one"));
        QVERIFY(!notifications.hasNotice(QStringLiteral("2pq62")));
        notifications.notify(QStringLiteral("marker3"), QStringLiteral("m"), QStringLiteral("m"));
        QTRY_COMPARE(m_server.notices.last().body, QStringLiteral("m"));
        // Two from the flood, "one" and the marker make four; a late "two" would make it five.
        QCOMPARE(m_server.notices.size(), 4);
    }

    void shortenedKeepsWholeCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short stays") << QStringLiteral("你好") << 5 << QStringLiteral("你好");
        // A run of white space becomes a single space, so the two line breaks and the blank after
        // them count as one character.
        QTest::newRow("lines flattened") << QStringLiteral("a\n\n b\tc") << 10 << QStringLiteral("a b c");
        QTest::newRow("cut with ellipsis") << QStringLiteral("abcdefgh") << 5 << QStringLiteral("abcd…");
        // The text has 7 UTF-16 units and the limit of 5 leaves 4 beside the ellipsis. That cut
        // would fall between the emoji's two units, so the whole emoji goes and the result is only
        // 4 long.
        QTest::newRow("surrogate pair not split")
            << (QStringLiteral("abc") + QString::fromUcs4(U"😀") + QStringLiteral("zz")) << 5
            << QStringLiteral("abc…");
    }
    void shortenedKeepsWholeCharacters() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(DesktopNotifications::shortened(text, limit), expected);
    }
};

BRIMLO_TEST_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
