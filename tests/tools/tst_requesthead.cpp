/*
 * Feeds raw request heads to devoa::parseRequestHead() and compares the split parts, which must
 * come out as sent, with percent codes left undecoded.
 */
#include <QtTest>

#include "support/testenvironment.h"
#include "tools/devoa/requesthead.h"

class TestRequestHead : public QObject {
    Q_OBJECT
private slots:
    void splitsAsSent_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("host");  // looked up as "host"
        QTest::addColumn<int>("headerCount");
        QTest::newRow("request")
            << QByteArray("GET /a%20b?x=1&y=%C3%A4 HTTP/1.1\r\nHost: h:80\r\nCookie: A=1\r\n\r\n") << true
            << QByteArray("/a%20b") << QByteArray("x=1&y=%C3%A4") << QByteArray("h:80") << 2;
        // A question mark with nothing after it gives an empty query. The host is found whatever
        // the case of its name, is trimmed, and needs no line end after it.
        QTest::newRow("empty query") << QByteArray("GET /a? HTTP/1.0\r\nHOST:  h  ") << true
                                     << QByteArray("/a") << QByteArray() << QByteArray("h") << 1;
        QTest::newRow("no version") << QByteArray("GARBAGE\r\n\r\n") << false << QByteArray() << QByteArray()
                                    << QByteArray() << 0;
        // A refused version clears wellFormed alone: path and headers are still filled in.
        QTest::newRow("other version") << QByteArray("GET / HTTP/2\r\nHost: h") << false << QByteArray("/")
                                       << QByteArray() << QByteArray("h") << 1;
        // The nameless field and the line without a colon make the head malformed and are left
        // out, so one header of three lines counts, and the one after them is still read.
        QTest::newRow("field without name")
            << QByteArray("GET / HTTP/1.1\r\n: x\r\nno colon\r\nHost: h") << false << QByteArray("/")
            << QByteArray() << QByteArray("h") << 1;
    }
    void splitsAsSent() {
        QFETCH(QByteArray, block);
        QFETCH(bool, wellFormed);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, host);
        QFETCH(int, headerCount);
        const devoa::RequestHead head = devoa::parseRequestHead(block);
        QCOMPARE(head.wellFormed, wellFormed);
        QCOMPARE(head.path, path);
        QCOMPARE(head.query, query);
        QCOMPARE(devoa::headerValue(head.headers, "host"), host);
        QCOMPARE(head.headers.size(), headerCount);
    }
};

BRIMLO_TEST_MAIN(TestRequestHead)
#include "tst_requesthead.moc"
