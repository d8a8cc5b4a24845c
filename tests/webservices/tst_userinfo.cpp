/*
 * Exercises ChatGetUserInfo end to end against a fake HTTP server. Each test sets a route on
 * m_fake, attaches a spy to sigReplyMessage before calling the object, then spins the event loop
 * until the replies arrive. The signal carries the reply text and the caller's flag; two of the
 * tests also read the request back from the server.
 */
#include <QNetworkReply>
#include <QtTest>
#include <memory>

#include "support/fakeoaserver.h"
#include "support/testenvironment.h"
#include "webservices/chatgetuserinfo.h"

class TestUserInfo : public FakeOaServerTest {
    Q_OBJECT
private slots:
    void userInfoRequestAndReply() {
        // The explicit length keeps the embedded NUL: 17 bytes of JSON, the NUL and 4 of junk make
        // 22. The delivered text must stop at the NUL.
        m_fake->setRoute("/oa/user", FakeOaReply::json(QByteArray("{\"name\":\"张三\"}\0junk", 22)));
        ChatGetUserInfo info;
        QSignalSpy replies(&info, &ChatGetUserInfo::sigReplyMessage);
        info.getUserInfo("S1", m_fake->url("/oa/user?uid=57"), 5);
        QTRY_COMPARE(replies.count(), 1);
        QCOMPARE(replies.at(0).at(0).toString(), QString::fromUtf8("{\"name\":\"张三\"}"));
        QCOMPARE(replies.at(0).at(1).toInt(), 5);
        const FakeOaRequest request = m_fake->lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/oa/user?uid=57"));
        QCOMPARE(request.header("Cookie"), QByteArray("JSESSIONID1=S1"));
        QTRY_VERIFY(info.findChildren<QNetworkReply*>().isEmpty());
    }

    // The URL comes first here, the reverse of getUserInfo, and its percent-escapes must reach the
    // server undecoded.
    void signatureTakesUrlFirstAndSessionSecond() {
        m_fake->setRoute("/oa/sign", FakeOaReply::json("{\"flag\":true}"));
        ChatGetUserInfo info;
        QSignalSpy replies(&info, &ChatGetUserInfo::sigReplyMessage);
        info.sendSignatureToServer(m_fake->url("/oa/sign?uid=57&text=%E4%BD%A0%E5%A5%BD"), "S2", 9);
        QTRY_COMPARE(replies.count(), 1);
        QCOMPARE(replies.at(0), QVariantList({"{\"flag\":true}", 9}));
        const FakeOaRequest request = m_fake->lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/oa/sign?uid=57&text=%E4%BD%A0%E5%A5%BD"));
        QCOMPARE(request.header("Cookie"), QByteArray("JSESSIONID1=S2"));
        QVERIFY(request.body.isEmpty());
    }

    // The flag belongs to the object, not to the request. Both calls run before the event loop
    // handles a reply, so 2 has already replaced 1 and the slow first request reports 2 as well.
    void overlappingRequestsCarryLatestFlag() {
        FakeOaReply slow = FakeOaReply::json("{}");
        slow.delayMs = 300;
        m_fake->setRoute("/oa/user", slow);
        m_fake->setRoute("/oa/sign", FakeOaReply::json("[]"));
        ChatGetUserInfo info;
        QSignalSpy replies(&info, &ChatGetUserInfo::sigReplyMessage);
        info.getUserInfo("S1", m_fake->url("/oa/user"), 1);
        info.sendSignatureToServer(m_fake->url("/oa/sign"), "S1", 2);
        QTRY_COMPARE(replies.count(), 2);
        QCOMPARE(replies.at(0), QVariantList({"[]", 2}));
        QCOMPARE(replies.at(1), QVariantList({"{}", 2}));
    }

    void failedRequestStillAnswers() {
        m_fake->setRoute("/oa/user", FakeOaReply::dropped());
        ChatGetUserInfo info;
        QSignalSpy replies(&info, &ChatGetUserInfo::sigReplyMessage);
        info.getUserInfo("S1", m_fake->url("/oa/user"), 3);
        QTRY_COMPARE(replies.count(), 1);
        // A dropped connection still gives one signal, with empty text and the flag.
        QCOMPARE(replies.at(0), QVariantList({"", 3}));
    }
};

BRIMLO_TEST_MAIN(TestUserInfo)
#include "tst_userinfo.moc"
