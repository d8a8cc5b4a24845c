/*
 * Runs the message and conversation clients against a fake HTTP server on this machine and checks
 * both ends: the raw request the server recorded and the text the client reports through
 * sigReplyMessage. Each test first scripts the server, then attaches its spies, then makes the
 * call, so that no report can slip by unseen. Replies queued for a path are used up first, one per
 * request; after that the route set for the path answers. Everything runs in one event loop, so
 * results are awaited with the QTRY macros or waitForRequests, which keep that loop turning.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "support/fakeoaserver.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"
#include "webservices/chatmessagefromserver.h"
#include "webservices/chatmessagetoserver.h"
#include "webservices/conversationlist.h"
#include "webservices/messagepostbody.h"

// QFETCH and addColumn carry the reply in a QVariant, which needs this declaration at global scope
// and ahead of their first use.
Q_DECLARE_METATYPE(FakeOaReply)

namespace {

// Cancels every reply of the service still on its way; such a reply finishes without being open.
void cancelRunningReplies(QObject* service) {
    // findChildren() returns a list of its own, so the loop is not disturbed by what the service
    // does with its children when abort() emits finished.
    for (QNetworkReply* reply : service->findChildren<QNetworkReply*>()) {
        // A finished reply can stay a child of the service until it is deleted, and only those
        // still under way are to be cancelled.
        if (reply->isRunning()) {
            reply->abort();
        }
    }
}

FakeOaReply heldBack() {
    FakeOaReply reply = FakeOaReply::json("{\"late\":true}");
    // A minute is far longer than the waits in these tests, so the request reaches the server and
    // is counted, but nothing except an abort ends it.
    reply.delayMs = 60000;
    return reply;
}

}  // namespace

// The tests rely on a new m_fake for each run: they compare absolute request counts, and one of
// them destroys the server it was given.
class TestMessageArchive : public FakeOaServerTest {
    Q_OBJECT
private slots:
    void messagePostBytes() {
        m_fake->setRoute("/oa/msg/send", FakeOaReply::json("{\"flag\":false}"));
        ChatMessageToServer poster;
        QSignalSpy replies(&poster, &ChatMessageToServer::sigReplyMessage);
        poster.sendMsgServer("S1", m_fake->url("/oa/msg/send?to=2pq58"));
        // The reply arrives through the event loop, so the count is still zero right after the
        // call; the macro polls until it is one or its time is up.
        QTRY_COMPARE(replies.count(), 1);
        QCOMPARE(replies.at(0).at(0).toString(), QStringLiteral("{\"flag\":false}"));

        const FakeOaRequest request = m_fake->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/oa/msg/send?to=2pq58"));
        QCOMPARE(request.header("Cookie"), QByteArray("JSESSIONID1=S1"));
        // The boundary named here must be the one that separates the parts in the body, or a
        // server cannot split the form.
        QCOMPARE(request.header("Content-Type"),
                 QByteArray(
                     "multipart/form-data; boundary=--------------------------------------adf70as00sd0fsf"));
        QCOMPARE(request.body, messagepost::body());
        // The comparison with messagepost::body() would still hold if that function changed, since
        // the client may use it too. The fixed count of line ends and the closing boundary pin the
        // bytes independently of it.
        QCOMPARE(request.body.count("\r\n"), 19);
        QVERIFY(request.body.endsWith("adf70as00sd0fsf--\r\n"));
        QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
        // header() returns a single value, so a header sent twice shows only in the raw block.
        QCOMPARE(request.headerBlock.count("Content-Length:"), 1);
        // Replies are children of the poster and may be deleted one loop turn after the report,
        // hence the retry. One left over would mean that every post adds an object for the life of
        // the poster.
        QTRY_VERIFY(poster.findChildren<QNetworkReply*>().isEmpty());
    }

    // Stored messages and the message post hand every reply over as text, whatever its status.
    void replyTexts_data() {
        QTest::addColumn<FakeOaReply>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("json") << FakeOaReply::json("{\"list\":[]}") << "{\"list\":[]}";
        // The length is given because a QByteArray built from the bare literal would end at the
        // NUL. All 7 bytes are sent, and the text is expected to stop after the first 3.
        QTest::newRow("cut-at-nul") << FakeOaReply::withBody(QByteArray("[1]\0[2]", 7)) << "[1]";
        QTest::newRow("server-error") << FakeOaReply::withStatus(500, "Error", "busy") << "busy";
        // No HTTP answer arrives at all, yet these two clients still report once, with an empty
        // text. ConversationList treats the same failure differently and asks again.
        QTest::newRow("dropped") << FakeOaReply::dropped() << "";
    }
    void replyTexts() {
        QFETCH(FakeOaReply, reply);
        QFETCH(QString, expected);
        // The route matches on the path alone, so both clients get the same reply while their
        // queries tell the requests apart.
        m_fake->setRoute("/oa/msg", reply);
        ChatMessageFromServer archive;
        ChatMessageToServer poster;
        QSignalSpy archiveReplies(&archive, &ChatMessageFromServer::sigReplyMessage);
        QSignalSpy postReplies(&poster, &ChatMessageToServer::sigReplyMessage);
        archive.getMsgServer("S2", m_fake->url("/oa/msg?page=1"));
        poster.sendMsgServer("S2", m_fake->url("/oa/msg?send=1"));
        QTRY_COMPARE(archiveReplies.count(), 1);
        QTRY_COMPARE(postReplies.count(), 1);
        QCOMPARE(archiveReplies.at(0).at(0).toString(), expected);
        QCOMPARE(postReplies.at(0).at(0).toString(), expected);
        // The two clients send independently and their requests may arrive in either order, so
        // each is recognised by its query: page=1 must be a GET, anything else a POST.
        for (const FakeOaRequest& request : m_fake->requests()) {
            QCOMPARE(request.header("Cookie"), QByteArray("JSESSIONID1=S2"));
            QCOMPARE(request.method, QByteArray(request.query == "page=1" ? "GET" : "POST"));
        }
    }

    // Every answer of the server is reported, whatever its status; only the failures without one are
    // asked again (below).
    void conversationListReplies_data() {
        QTest::addColumn<FakeOaReply>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("json") << FakeOaReply::json("{\"list\":[]}") << "{\"list\":[]}";
        QTest::newRow("cut-at-nul") << FakeOaReply::withBody(QByteArray("[1]\0[2]", 7)) << "[1]";
        QTest::newRow("server-error") << FakeOaReply::withStatus(500, "Error", "busy") << "busy";
        // An empty body with a status is still an answer, so it is reported as an empty text and
        // not taken for a failure to be repeated.
        QTest::newRow("server-error-empty") << FakeOaReply::withStatus(502, "Bad Gateway") << "";
    }
    void conversationListReplies() {
        QFETCH(FakeOaReply, reply);
        QFETCH(QString, expected);
        m_fake->setRoute("/oa/conversations", reply);
        ConversationList list;
        QSignalSpy replies(&list, &ConversationList::sigReplyMessage);
        list.getConversationList("S3", m_fake->url("/oa/conversations?uid=57"));
        QTRY_COMPARE(replies.count(), 1);
        QCOMPARE(replies.at(0).at(0).toString(), expected);
        const FakeOaRequest request = m_fake->requests().value(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/oa/conversations?uid=57"));
        QCOMPARE(request.header("Cookie"), QByteArray("JSESSIONID1=S3"));
        QTRY_VERIFY(list.findChildren<QNetworkReply*>().isEmpty());
    }

    // A reply that finishes without being open is asked again, with growing pauses and a few times at
    // most; the front end hears nothing of it. The next call starts afresh.
    void conversationListRepeatsCancelledRequests() {
        const int firstDelayMs = 25;
        // Inclusive bound: the first request plus every repetition is held back. With a maximum of
        // 3 that makes four held replies, and a fifth request would get the route's answer and
        // show up as a report.
        for (int i = 0; i <= ConversationList::kMaxRepetitions; ++i) {
            m_fake->queueReply("/oa/conversations", heldBack());
        }
        m_fake->setRoute("/oa/conversations", FakeOaReply::json("{\"list\":[1]}"));
        ConversationList list;
        list.setFirstRepetitionDelay(firstDelayMs);
        QSignalSpy replies(&list, &ConversationList::sigReplyMessage);
        QElapsedTimer clock;
        // Milliseconds from the start of the clock to each arrival at the server; entry 0 is the
        // original request and entry i is repetition i.
        QList<qint64> arrivals;
        connect(m_fake.get(), &FakeOaServer::requestReceived, this, [&] { arrivals << clock.elapsed(); });
        LogCapture log;
        // Started before the call, because elapsed() means nothing on a timer that is not running.
        clock.start();
        list.getConversationList("S4", m_fake->url("/oa/conversations?uid=57"));
        for (int i = 1; i <= ConversationList::kMaxRepetitions + 1; ++i) {
            // The cancel must wait until request i has arrived. Aborted earlier, it might never
            // reach the server, and the count would stay behind.
            QVERIFY2(m_fake->waitForRequests(i), qPrintable(QString::number(i)));
            cancelRunningReplies(&list);
        }
        // Given up after the last one: no repetition is pending.
        QTRY_VERIFY(log.contains(QStringLiteral("ConversationList 会话列表请求多次未完成，不再重试")));
        // The search is limited to direct children so that it finds the list's own repetition
        // timer and not one deeper in its network objects.
        QVERIFY(!list.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)->isActive());
        QCOMPARE(m_fake->requestCount(), ConversationList::kMaxRepetitions + 1);
        QCOMPARE(replies.count(), 0);
        for (int i = 1; i < arrivals.size(); ++i) {
            // The pause doubles each time: 25 ms before repetition 1, 50 before 2, 100 before 3.
            // The check accepts nine tenths of that (22, 45, 90 in whole milliseconds) for timers
            // that fire a little early, and has no upper bound because a busy machine may be late.
            const qint64 pause = qint64(firstDelayMs) << (i - 1);
            QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= pause * 9 / 10,
                     qPrintable(QStringLiteral("repetition %1 after %2 ms")
                                    .arg(i)
                                    .arg(arrivals.at(i) - arrivals.at(i - 1))));
        }
        for (const FakeOaRequest& request : m_fake->requests()) {
            QCOMPARE(request.target, QByteArray("/oa/conversations?uid=57"));
            QCOMPARE(request.header("Cookie"), QByteArray("JSESSIONID1=S4"));
        }

        // The held replies are used up, so the route answers. The other session and uid show that
        // giving up did not block the list and that nothing of the old call is reused.
        list.getConversationList("S5", m_fake->url("/oa/conversations?uid=58"));
        QTRY_COMPARE(replies.count(), 1);
        QCOMPARE(replies.at(0).at(0).toString(), QStringLiteral("{\"list\":[1]}"));
        QCOMPARE(m_fake->lastRequest().header("Cookie"), QByteArray("JSESSIONID1=S5"));
    }

    // A request that got no answer from the server is asked again at the same address, and the answer
    // of a server that comes up in between reaches the front end as the only report.
    void conversationListAsksAgainWhenUnanswered_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("dropped connection") << "dropped";
        QTest::newRow("refused connection") << "refused";
        QTest::newRow("answer not HTTP") << "not-http";
    }
    void conversationListAsksAgainWhenUnanswered() {
        QFETCH(QString, failure);
        // This test needs a server it can take down and replace on the same port, so it does
        // without the shared one.
        m_fake.reset();
        std::unique_ptr<QObject> failing;
        quint16 port = 0;
        if (failure == "dropped") {
            auto* server = new FakeOaServer;
            QVERIFY(server->start());
            server->setDefaultReply(FakeOaReply::dropped());
            port = server->port();
            failing.reset(server);
        } else {
            auto* server = new QTcpServer;
            // Handed over before the QVERIFY below, which leaves the function when it fails.
            failing.reset(server);
            QVERIFY(server->listen(QHostAddress::LocalHost));
            // Read while listening, since a closed server reports port 0. Closing it afterwards
            // leaves a known port where nobody listens, which gives the refused connection.
            port = server->serverPort();
            if (failure == "refused") {
                server->close();
            } else {
                connect(server, &QTcpServer::newConnection, server, [server] {
                    QTcpSocket* socket = server->nextPendingConnection();
                    // Sent as soon as the connection is made, without waiting for the request.
                    // disconnectFromHost() closes only after the pending bytes are written, so the
                    // client does get this line, which is no HTTP status line.
                    socket->write("SSH-2.0-OpenSSH_9.2\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        }
        ConversationList list;
        list.setFirstRepetitionDelay(100);
        // Failed attempts are not reported by the list, so they are counted at its network
        // manager. Two finished replies prove that at least one repetition was made.
        QSignalSpy finished(list.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        QSignalSpy replies(&list, &ConversationList::sigReplyMessage);
        list.getConversationList("S8",
                                 QStringLiteral("http://127.0.0.1:%1/oa/conversations?uid=57").arg(port));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 2, 10000);
        QCOMPARE(replies.count(), 0);

        // The failing server must be gone before the next one can listen on its port, and the new
        // one must be up before the list runs out of repetitions.
        failing.reset();
        FakeOaServer answering;
        QVERIFY(answering.start(port));
        answering.setRoute("/oa/conversations", FakeOaReply::json("{\"list\":[2]}"));
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 10000);
        QCOMPARE(replies.at(0).at(0).toString(), QStringLiteral("{\"list\":[2]}"));
        QCOMPARE(answering.lastRequest().target, QByteArray("/oa/conversations?uid=57"));
        QCOMPARE(answering.lastRequest().header("Cookie"), QByteArray("JSESSIONID1=S8"));
        // Answered: no repetition is pending and no request is under way, so no further reply can come.
        QVERIFY(!list.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)->isActive());
        // Finished replies may still await deletion, so the test asks for their state and not for
        // an empty list.
        for (const QNetworkReply* reply : list.findChildren<QNetworkReply*>()) {
            QVERIFY(reply->isFinished());
        }
        QCOMPARE(replies.count(), 1);
    }

    // After the cancel a repetition of the old address is due in 300 ms. The new call comes at
    // once and must drop it; otherwise a third request would follow.
    void newCallReplacesPendingRepetition() {
        m_fake->queueReply("/oa/conversations", heldBack());
        m_fake->setRoute("/oa/conversations", FakeOaReply::json("[]"));
        ConversationList list;
        list.setFirstRepetitionDelay(300);
        QSignalSpy replies(&list, &ConversationList::sigReplyMessage);
        list.getConversationList("S6", m_fake->url("/oa/conversations?old"));
        QVERIFY(m_fake->waitForRequests(1));
        cancelRunningReplies(&list);
        list.getConversationList("S7", m_fake->url("/oa/conversations?new"));
        QTRY_COMPARE(replies.count(), 1);
        // The repetition of the old call is no longer pending.
        QVERIFY(!list.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)->isActive());
        // One request for the old call and one for the new. The wait before the cancel makes sure
        // that the old one is counted.
        QCOMPARE(m_fake->requestCount(), 2);
        QCOMPARE(m_fake->lastRequest().query, QByteArray("new"));
    }
};

BRIMLO_TEST_MAIN(TestMessageArchive)
#include "tst_messagearchive.moc"
