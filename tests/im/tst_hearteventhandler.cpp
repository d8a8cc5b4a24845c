/*
 * Feeds ping events to the heartbeat's event handler and checks its count of unanswered pings,
 * first on one thread, then with a second thread lowering the count while the test raises it.
 */
#include <gloox/event.h>
#include <QtTest>

#include "im/hearteventhandler.h"
#include "support/testenvironment.h"

// Declaring the element type is enough for Qt to carry a QVector of it in the answers column.
Q_DECLARE_METATYPE(gloox::Event::EventType)

class TestHeartEventHandler : public QObject {
    Q_OBJECT
private slots:
    // Outstanding pings after some were sent and these answers came back.
    void answers_data() {
        QTest::addColumn<int>("sent");
        QTest::addColumn<QVector<gloox::Event::EventType>>("answers");
        QTest::addColumn<int>("outstanding");
        using E = gloox::Event;
        QTest::newRow("pong") << 1 << QVector<E::EventType>{E::PingPong} << 0;
        QTest::newRow("error counts as no answer") << 2 << QVector<E::EventType>{E::PingError} << 2;
        QTest::newRow("incoming ping changes nothing") << 1 << QVector<E::EventType>{E::PingPing} << 1;
        QTest::newRow("late pong lowers by one") << 2 << QVector<E::EventType>{E::PingPong} << 1;
        // One ping sent and three pongs: the count goes from 1 to 0 and stays there for the other
        // two.
        QTest::newRow("never below zero")
            << 1 << QVector<E::EventType>{E::PingPong, E::PingPong, E::PingPong} << 0;
    }
    void answers() {
        QFETCH(int, sent);
        QFETCH(QVector<gloox::Event::EventType>, answers);
        QFETCH(int, outstanding);
        HeartEventHandler handler;
        for (int i = 0; i < sent; ++i) {
            handler.increaceHeartBeatCount();
        }
        for (gloox::Event::EventType type : answers) {
            handler.handleEvent(gloox::Event(type));
        }
        QCOMPARE(handler.heartBeatCount(), outstanding);
    }

    // The first 1000 pings are counted before the thread starts, so at least 1000 of its 2000
    // decreases find something to lower. At most 1000 can be lost at zero, which is why the final
    // count lies between 0 and 1000.
    void answersFromAnotherThreadNeverGoBelowZero() {
        HeartEventHandler handler;
        for (int i = 0; i < 1000; ++i) {
            handler.increaceHeartBeatCount();
        }
        QThread* answering = QThread::create([&handler] {
            for (int i = 0; i < 2000; ++i) {
                handler.decreaceHeartBeatCount();
            }
        });
        answering->start();
        for (int i = 0; i < 1000; ++i) {
            handler.increaceHeartBeatCount();
        }
        // The thread uses the handler by reference and must have ended before it is deleted and
        // the count is read.
        answering->wait();
        delete answering;
        QVERIFY(handler.heartBeatCount() >= 0);
        QVERIFY(handler.heartBeatCount() <= 1000);
    }
};

BRIMLO_TEST_MAIN(TestHeartEventHandler)
#include "tst_hearteventhandler.moc"
