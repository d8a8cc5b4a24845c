/*
 * Runs the heartbeat's decision rule over a table of login state, outstanding pings and other
 * traffic, and compares the step it picks. It also pins the default ping interval, which other
 * tests replace with a shorter one.
 */
#include <QtTest>

#include "im/heartbeat.h"
#include "im/heartbeatrule.h"
#include "support/testenvironment.h"

using heartbeatrule::Step;
// QFETCH and addColumn carry the step in a QVariant, so its type must be declared at global scope
// before the test class uses it.
Q_DECLARE_METATYPE(heartbeatrule::Step)

class TestHeartbeatRule : public QObject {
    Q_OBJECT
private slots:
    void next_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("outstanding");
        QTest::addColumn<bool>("otherTraffic");
        QTest::addColumn<Step>("step");
        QTest::newRow("first cycle pings") << true << 0 << false << Step::Ping;
        QTest::newRow("three outstanding: the fourth ping") << true << 3 << false << Step::Ping;
        QTest::newRow("busy connection still pings below the limit") << true << 3 << true << Step::Ping;
        // Four outstanding is the limit, and only there does other traffic matter: 3 gives Ping
        // either way, 4 gives Relogin or AnswersHeldUp.
        QTest::newRow("four outstanding, nothing else arrived") << true << 4 << false << Step::Relogin;
        QTest::newRow("four outstanding behind a backlog") << true << 4 << true << Step::AnswersHeldUp;
        QTest::newRow("logged out") << false << 0 << false << Step::End;
        // Being logged out outranks the count: the same 4 outstanding would mean Relogin for a
        // logged-in client.
        QTest::newRow("logged out with pings outstanding") << false << 4 << false << Step::End;
        QTest::newRow("logged out while traffic flows") << false << 4 << true << Step::End;
    }
    void next() {
        QFETCH(bool, loggedIn);
        QFETCH(int, outstanding);
        QFETCH(bool, otherTraffic);
        QFETCH(Step, step);
        QCOMPARE(heartbeatrule::next(loggedIn, outstanding, otherTraffic), step);
    }

    void programKeepsTenSeconds() { QCOMPARE(Heartbeat::defaultIntervalMs, 10000); }
};

BRIMLO_TEST_MAIN(TestHeartbeatRule)
#include "tst_heartbeatrule.moc"
