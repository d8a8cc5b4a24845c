/*
 * Covers the life of a web session: login, clearing the browser cookies, and logout. The requests
 * go to the fake server m_fake, and spies on sigReplyMessage collect what LoginWebServer and
 * LogoutWebServer report back. Login passes on whatever text arrives, whereas logout signals only
 * when the reply confirms it. Replies come in through the event loop, so a spy is attached before
 * its call and then polled.
 */
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>
#include <memory>

#include "support/fakeoaserver.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"
#include "webservices/loginwebserver.h"
#include "webservices/logoutwebserver.h"

Q_DECLARE_METATYPE(FakeOaReply)

namespace {

// Waits until the object's access manager has handed over this many finished replies.
struct FinishedReplies {
    // The manager is looked up once, here, so the service must already own it as a child when this
    // is built. Build it before sending the request as well, or a finished signal could be missed.
    explicit FinishedReplies(QObject* service)
        : spy(service->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished) {}
    QSignalSpy spy;
};

}  // namespace

class TestWebSession : public FakeOaServerTest {
    Q_OBJECT
private slots:
    // Login does not judge the reply: an HTTP 500 still delivers its body, and a dropped
    // connection delivers an empty text, so each row expects exactly one signal.
    void loginReply_data() {
        QTest::addColumn<FakeOaReply>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("json") << FakeOaReply::json("{\"JSESSIONID1\":\"S1\"}") << "{\"JSESSIONID1\":\"S1\"}";
        QTest::newRow("cut-at-nul") << FakeOaReply::withBody(QByteArray("ok\0tail", 7)) << "ok";
        QTest::newRow("server-error")
            << FakeOaReply::withStatus(500, "Internal Server Error", "oops") << "oops";
        QTest::newRow("dropped") << FakeOaReply::dropped() << "";
    }
    void loginReply() {
        QFETCH(FakeOaReply, reply);
        QFETCH(QString, expected);
        m_fake->setRoute("/oa/login", reply);
        LoginWebServer login;
        QSignalSpy replies(&login, &LoginWebServer::sigReplyMessage);
        login.loginWebServer(m_fake->url("/oa/login?name=u1&pwd=p%40ss"));
        QCOMPARE(replies.count(), 0);  // delivered later, from the event loop
        QTRY_COMPARE(replies.count(), 1);
        QCOMPARE(replies.at(0).at(0).toString(), expected);
        const FakeOaRequest request = m_fake->requests().value(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/oa/login?name=u1&pwd=p%40ss"));
        // A null value, as opposed to an empty one, means that the login request carried no Cookie
        // header at all.
        QVERIFY(request.header("Cookie").isNull());
        QVERIFY(!login.isRunning());
        // Each request's manager and reply go once the reply is handled.
        QTRY_VERIFY(login.findChildren<QNetworkAccessManager*>().isEmpty());
    }

    void twoLoginsTwoReplies() {
        // The handler echoes the query string, which ties each reply to the request that caused
        // it.
        m_fake->setHandler([](const FakeOaRequest& request) { return FakeOaReply::withBody(request.query); });
        LoginWebServer login;
        QSignalSpy replies(&login, &LoginWebServer::sigReplyMessage);
        login.loginWebServer(m_fake->url("/oa/login?first"));
        login.loginWebServer(m_fake->url("/oa/login?second"));
        QTRY_COMPARE(replies.count(), 2);
        QStringList bodies = {replies.at(0).at(0).toString(), replies.at(1).at(0).toString()};
        // The two requests run side by side and may finish in either order, so the bodies are
        // sorted before they are compared.
        bodies.sort();
        QCOMPARE(bodies, QStringList({"first", "second"}));
        QTRY_VERIFY(login.findChildren<QNetworkAccessManager*>().isEmpty());
    }

    void deleteSeseionsClearsWebCookies() {
        // The store reports changes once the engine runs a page.
        QWebEnginePage page;
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl("about:blank"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
        QSignalSpy added(store, &QWebEngineCookieStore::cookieAdded);
        QSignalSpy removed(store, &QWebEngineCookieStore::cookieRemoved);
        store->setCookie(QNetworkCookie("JSESSIONID1", "S1"), QUrl(m_fake->url("/")));
        // Setting a cookie is asynchronous. Without waiting for it to arrive, the deletion below
        // could run on an empty store and no removal would ever be reported.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
        // The temporary is destroyed at the end of this statement, so the deletion has to complete
        // without the object that asked for it.
        LoginWebServer().deleteSeseions();
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 10000);
        QCOMPARE(removed.at(0).at(0).value<QNetworkCookie>().name(), QByteArray("JSESSIONID1"));
    }

    // An empty session id still sends the cookie name with nothing after the equals sign. In the
    // line-break row CR and LF vanish and the rest joins the value, so the server must see no
    // separate X-Injected header.
    void logoutRequestCarriesSessionCookie_data() {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QByteArray>("cookieHeader");
        QTest::newRow("plain") << "7F3A9C" << QByteArray("JSESSIONID1=7F3A9C");
        QTest::newRow("empty") << "" << QByteArray("JSESSIONID1=");
        QTest::newRow("line-break") << "7F\r\nX-Injected: 1" << QByteArray("JSESSIONID1=7FX-Injected: 1");
    }
    void logoutRequestCarriesSessionCookie() {
        QFETCH(QString, sessionId);
        QFETCH(QByteArray, cookieHeader);
        LogoutWebServer logout;
        QStringList messages;
        {
            // The inner scope limits the capture to what is logged during the call itself, before
            // the event loop runs.
            const LogCapture log;
            logout.logoutServer(m_fake->url("/oa/logout?uid=57"), sessionId, 3);
            messages = log.lines();
        }
        QVERIFY(m_fake->waitForRequests(1));
        const FakeOaRequest request = m_fake->lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/oa/logout?uid=57"));
        QCOMPARE(request.header("Cookie"), cookieHeader);
        QVERIFY(request.header("X-Injected").isNull());
        // The one logged line shows the flag 3 and is the same in every row, so the session id
        // must not appear in it.
        QCOMPARE(messages, QStringList({"logoutServer bFlag: strJessionId: 3"}));
    }

    // The body alone decides: a flag of true confirms even with status 500, while a status of 200
    // with any other flag does not.
    void logoutConfirmation_data() {
        QTest::addColumn<FakeOaReply>("reply");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("flag-true") << FakeOaReply::json("{\"flag\":true}") << true;
        QTest::newRow("flag-true-status-500")
            << FakeOaReply::withStatus(500, "Error", "{\"flag\":true}") << true;
        QTest::newRow("flag-string") << FakeOaReply::json("{\"flag\":\"true\"}") << false;
        QTest::newRow("flag-number") << FakeOaReply::json("{\"flag\":1}") << false;
        QTest::newRow("flag-false") << FakeOaReply::json("{\"flag\":false}") << false;
        QTest::newRow("no-flag") << FakeOaReply::json("{}") << false;
        QTest::newRow("not-json") << FakeOaReply::withBody("<html></html>") << false;
        QTest::newRow("dropped") << FakeOaReply::dropped() << false;
    }
    void logoutConfirmation() {
        QFETCH(FakeOaReply, reply);
        QFETCH(bool, confirmed);
        m_fake->setRoute("/oa/logout", reply);
        LogoutWebServer logout;
        FinishedReplies finished(&logout);
        QSignalSpy confirmations(&logout, &LogoutWebServer::sigReplyMessage);
        logout.logoutServer(m_fake->url("/oa/logout"), "S1", 4);
        // Waiting for the finished reply, not for the confirmation, gives the negative rows
        // something to wait for. Otherwise a count of 0 could simply mean that the reply had not
        // come yet.
        QTRY_COMPARE(finished.spy.count(), 1);
        QCOMPARE(confirmations.count(), confirmed ? 1 : 0);
        if (confirmed) {
            QCOMPARE(confirmations.at(0).at(0).toString(), QString::fromUtf8(reply.body));
            QCOMPARE(confirmations.at(0).at(1).toInt(), 4);
        }
    }

    // Both replies are held back for 300 ms, so the second call has replaced flag 1 with 2 before
    // either is handled. The flag is kept per object, and both confirmations carry 2.
    void overlappingLogoutsCarryLatestFlag() {
        FakeOaReply slow = FakeOaReply::json("{\"flag\":true}");
        slow.delayMs = 300;
        m_fake->setRoute("/oa/logout", slow);
        LogoutWebServer logout;
        QSignalSpy confirmations(&logout, &LogoutWebServer::sigReplyMessage);
        logout.logoutServer(m_fake->url("/oa/logout"), "S1", 1);
        logout.logoutServer(m_fake->url("/oa/logout"), "S1", 2);
        QTRY_COMPARE(confirmations.count(), 2);
        QCOMPARE(confirmations.at(0).at(1).toInt(), 2);
        QCOMPARE(confirmations.at(1).at(1).toInt(), 2);
        QTRY_VERIFY(logout.findChildren<QNetworkReply*>().isEmpty());
    }
};

BRIMLO_TEST_MAIN(TestWebSession)
#include "tst_websession.moc"
