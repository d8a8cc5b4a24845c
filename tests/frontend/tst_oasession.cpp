// The real front end on the real back end against a fake OA server that keeps sessions and forgets them
// all when it "restarts": each request that meets the lost session is answered as the development server
// answers it, the client logs in again in the background with the password of this run's login and
// repeats the request once with the new session; web pages go on with the new session's cookie; a server
// that keeps refusing gets a few logins with growing pauses, then the user is asked to log in again.
// The login page keeps the password for logging in again until the server refuses it.
#include <QApplication>
#include <QElapsedTimer>
#include <QJSValue>
#include <QNetworkCookie>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>
#include <algorithm>

#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/realfrontend.h"
#include "support/testenvironment.h"
#include "web/webwindowsquit.h"

namespace {

// What the server does with a login.
enum class Login { Accepts, Drops, Silent, Garbage, RefusesPassword, ForgetsNewSessions };

// The development server's answer to a request whose session it does not know, byte for byte.
const QByteArray kExpired = R"({"flag":false,"msg":"会话已失效，请重新登录"})";
const QString kPassword = QStringLiteral("p&w 1");

QByteArray sessionOf(const FakeOaRequest& request) {
    for (QByteArray part : request.header("Cookie").split(';')) {
        part = part.trimmed();
        if (part.startsWith("JSESSIONID1=")) {
            return part.mid(12);
        }
    }
    return QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(QStringLiteral("JSESSIONID1")).toUtf8();
}

QVariant plain(QVariant value) {
    if (value.userType() == qMetaTypeId<QJSValue>()) {
        return value.value<QJSValue>().toVariant();
    }
    return value;
}

// A login name of this process alone: the list of logged-in accounts is shared by the whole machine.
QString loginName() {
    return QStringLiteral("sess%1").arg(QCoreApplication::applicationPid());
}

}  // namespace

Q_DECLARE_METATYPE(Login)

class TestOaSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void lostSessionIsRenewedAndTheRequestRepeatedOnce_data();
    void lostSessionIsRenewedAndTheRequestRepeatedOnce();
    void webPagesGoOnWithTheRenewedSession();
    void renewingGivesUpAfterAFewLogins_data();
    void renewingGivesUpAfterAFewLogins();
    void loggingInAgainKeepsThePasswordUntilTheServerRefusesIt();

private:
    FakeOaReply answer(const FakeOaRequest& request);
    QObject* account() const { return m_front.feature("account"); }
    QVariant call(const char* feature, const char* function, const QVariantList& args = {}) {
        return plain(RealFrontEnd::invoke(m_front.feature(feature), function, args));
    }
    // Logged in as ann with a session the server knows, without the login form.
    void logIn();
    // The server restarts: every session it gave is gone.
    void restart() { m_valid.clear(); }
    // The requests for path, in order, as "<session>" each.
    QStringList sessionsAsked(const QByteArray& path) const;
    QList<FakeOaRequest> logins() const;
    // The request for path sent with session, seen by the server within the time.
    bool waitForRequest(const QByteArray& path, const QByteArray& session, int timeoutMs = 10000);
    bool visible(const char* objectName) const {
        QObject* item = m_front.named(objectName);
        return item && item->property("visible").toBool();
    }

    RealFrontEnd m_front;
    FakeOaServer m_server;
    QTemporaryDir m_files;
    QSet<QByteArray> m_valid;
    int m_issued = 0;
    Login m_login = Login::Accepts;
    QElapsedTimer m_clock;
    QList<qint64> m_loginTimes;
};

FakeOaReply TestOaSession::answer(const FakeOaRequest& request) {
    const QUrlQuery query(QString::fromUtf8(request.query));
    if (request.path == "/login") {
        m_loginTimes << m_clock.elapsed();
        switch (m_login) {
            case Login::Drops:
                return FakeOaReply::dropped();
            case Login::Silent: {
                FakeOaReply late = FakeOaReply::json("{}");
                late.delayMs = 10 * 60 * 1000;
                return late;
            }
            case Login::Garbage:
                return FakeOaReply::withBody("<html>系统维护中</html>");
            case Login::RefusesPassword:
                return FakeOaReply::json(R"({"flag":false,"msg":"用户名或密码错误"})");
            case Login::Accepts:
            case Login::ForgetsNewSessions:
                break;
        }
        if (query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded) != kPassword) {
            return FakeOaReply::json(R"({"flag":false,"msg":"用户名或密码错误"})");
        }
        const QByteArray session = "5e55" + QByteArray::number(++m_issued).rightJustified(28, '0');
        if (m_login == Login::Accepts) {
            m_valid.insert(session);
        }
        return FakeOaReply::json(R"({"flag":true,"JSESSIONID1":")" + session +
                                 R"(","user":{"uid":"1","oid":"2","name":"Ann"},"im":{"port":1}})");
    }
    if (!m_valid.contains(sessionOf(request))) {
        FakeOaReply expired = request.path.startsWith("/pages/")
                                  ? FakeOaReply::withBody("<html><h1>会话已失效</h1></html>")
                                  : FakeOaReply::json(kExpired);
        expired.status = 401;
        expired.reason = "Unauthorized";
        return expired;
    }
    if (request.path == "/users") {
        return FakeOaReply::json(
            R"({"flag":true,"users":[{"uid":"1","name":"Ann"},{"uid":"7","name":"Bo"}]})");
    }
    if (request.path == "/conversations") {
        return FakeOaReply::json(
            R"({"flag":true,"conversations":[{"id":"7","kind":"user","name":"Bo",)"
            R"("unread":0,"last_type":"text","last_data":"6869","last_time":1700000000}]})");
    }
    if (request.path == "/messages") {
        return FakeOaReply::json(
            R"({"flag":true,"messages":[{"from":"7","fromName":"Bo","to":"1",)"
            R"("kind":"user","type":"text","data":"6869","uuid":"m1","send_time":"1700000000"}]})");
    }
    if (request.path == "/signature") {
        return FakeOaReply::json(R"({"flag":true,"signature":")" +
                                 query.queryItemValue(QStringLiteral("text")).toUtf8() + R"("})");
    }
    if (request.path == "/upload") {
        return FakeOaReply::json(R"({"status":"ok","file_name":"notes.txt","file_size":5,)"
                                 R"("file_url":"http://127.0.0.1:1/files/notes.txt"})");
    }
    if (request.path.startsWith("/pages/")) {
        return FakeOaReply::withBody("<html><h1>OA</h1></html>");
    }
    return FakeOaReply::json(R"({"flag":true,"user":{"uid":"1","name":"Ann"}})");
}

void TestOaSession::initTestCase() {
    qRegisterMetaType<Login>();
    deleteWebWindowsOnQuit();
    QVERIFY(m_server.start());
    m_server.setHandler([this](const FakeOaRequest& request) { return answer(request); });
    FileIo().writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), m_server.baseUrl());
    QVERIFY(m_files.isValid());
    QFile file(m_files.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("notes") == 5);
    file.close();
    QVERIFY(m_front.load());
    m_clock.start();
}

void TestOaSession::cleanupTestCase() {
    if (m_front.window()) {
        RealFrontEnd::invoke(m_front.named("session"), "logout", {true});
    }
    closeWebWindows();
}

void TestOaSession::init() {
    m_login = Login::Accepts;
    m_loginTimes.clear();
    account()->setProperty("renewPauseMs", 50);
    account()->setProperty("loginTimeoutMs", 15000);
}

void TestOaSession::cleanup() {
    if (!m_front.window()) {
        return;
    }
    RealFrontEnd::invoke(m_front.named("session"), "logout", {true});
    closeWebWindows();
    m_server.clearRequests();
}

void TestOaSession::logIn() {
    const QByteArray session = "5e55" + QByteArray::number(++m_issued).rightJustified(28, '0');
    m_valid.insert(session);
    QObject* account = this->account();
    account->setProperty("oaBaseUrl", m_server.baseUrl());
    account->setProperty("loginName", QStringLiteral("ann"));
    account->setProperty("typedPassword", kPassword);
    account->setProperty("sessionId", QString::fromLatin1(session));
    m_front.logIn(QStringLiteral("Ann"));
    QTRY_VERIFY(m_front.named("mainWindow"));
}

QStringList TestOaSession::sessionsAsked(const QByteArray& path) const {
    QStringList sessions;
    for (const FakeOaRequest& request : m_server.requests()) {
        if (request.path == path) {
            sessions << QString::fromLatin1(sessionOf(request));
        }
    }
    return sessions;
}

QList<FakeOaRequest> TestOaSession::logins() const {
    QList<FakeOaRequest> found;
    for (const FakeOaRequest& request : m_server.requests()) {
        if (request.path == "/login") {
            found << request;
        }
    }
    return found;
}

bool TestOaSession::waitForRequest(const QByteArray& path, const QByteArray& session, int timeoutMs) {
    return QTest::qWaitFor([&] { return sessionsAsked(path).contains(QString::fromLatin1(session)); },
                           timeoutMs);
}

void TestOaSession::lostSessionIsRenewedAndTheRequestRepeatedOnce_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("user list") << QByteArray("/users");
    QTest::newRow("conversation list") << QByteArray("/conversations");
    QTest::newRow("archive page") << QByteArray("/messages");
    QTest::newRow("archive post") << QByteArray("/messages/post");
    QTest::newRow("signature") << QByteArray("/signature");
    QTest::newRow("upload") << QByteArray("/upload");
    // The page is opened after asking about the own user, which meets the lost session.
    QTest::newRow("OA page") << QByteArray("/userinfo");
}

void TestOaSession::lostSessionIsRenewedAndTheRequestRepeatedOnce() {
    QFETCH(QByteArray, path);
    logIn();
    const QString lost = account()->property("sessionId").toString();
    restart();
    m_server.clearRequests();

    if (path == "/users") {
        call("contacts", "refresh");
    } else if (path == "/conversations") {
        call("chats", "refresh", {false});
    } else if (path == "/messages") {
        call("chats", "loadHistory", {"7", "user"});
    } else if (path == "/messages/post") {
        QVERIFY(
            call("posts", "send", {m_server.url(QStringLiteral("/messages/post?to=7&kind=user"))}).toBool());
    } else if (path == "/signature") {
        call("contacts", "setSignature", {QStringLiteral("新签名")});
    } else if (path == "/upload") {
        call("transfers", "sendFile",
             {"7", QUrl::fromLocalFile(m_files.filePath("notes.txt")).toString(), 1});
    } else {
        QVERIFY(call("oa", "openWorkbench").toBool());
    }

    QTRY_VERIFY_WITH_TIMEOUT(account()->property("sessionId").toString() != lost, 10000);
    const QByteArray renewed = account()->property("sessionId").toString().toLatin1();
    QVERIFY(waitForRequest(path, renewed));
    // Once with the lost session, once with the new one: nothing more.
    QTest::qWait(200);
    QCOMPARE(sessionsAsked(path), (QStringList{lost, QString::fromLatin1(renewed)}));
    const QList<FakeOaRequest> renewals = logins();
    QCOMPARE(renewals.size(), 1);
    QCOMPARE(renewals.first().target, QByteArray("/login?user=ann&password=p%26w%201"));
    QVERIFY(renewals.first().header("Cookie").isEmpty());
    QCOMPARE(account()->property("sessionProblem").toString(), QString());
    QCOMPARE(account()->property("state").toString(), QStringLiteral("in"));
    QVERIFY(!visible("oaSessionText"));

    // What the user asked for arrived.
    if (path == "/users") {
        QTRY_COMPARE(
            m_front.feature("contacts")->property("model").value<QObject*>()->property("count").toInt(), 1);
    } else if (path == "/conversations") {
        QTRY_COMPARE(call("chats", "rowOf", {"7"}).toInt(), 0);
    } else if (path == "/messages") {
        QTRY_COMPARE(call("chats", "messagesOf", {"7"}).toList().size(), 1);
    } else if (path == "/messages/post") {
        QTRY_COMPARE(m_front.feature("posts")->property("waiting").toInt(), 0);
    } else if (path == "/signature") {
        QTRY_COMPARE(account()->property("me").toMap().value("signature").toString(),
                     QStringLiteral("新签名"));
    } else if (path == "/upload") {
        const QList<FakeOaRequest> requests = m_server.requests();
        QList<QByteArray> bodies;
        for (const FakeOaRequest& request : requests) {
            if (request.path == "/upload") {
                bodies << request.body;
            }
        }
        QCOMPARE(bodies.size(), 2);
        QVERIFY(bodies.first().contains("notes"));
        QCOMPARE(bodies.last().size(), bodies.first().size());
    } else {
        // Never opened with the lost session.
        QTRY_COMPARE(sessionsAsked("/pages/home"), QStringList{QString::fromLatin1(renewed)});
    }
}

void TestOaSession::webPagesGoOnWithTheRenewedSession() {
    logIn();
    const QByteArray first = account()->property("sessionId").toString().toLatin1();
    QVERIFY(call("oa", "openWorkbench").toBool());
    QVERIFY(waitForRequest("/pages/home", first));
    // The window of this page (those of earlier cases may not be deleted yet).
    QWebEngineView* page = nullptr;
    QTRY_VERIFY([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* view = qobject_cast<QWebEngineView*>(window);
            if (view && view->isVisible() && view->url().toString().contains(QString::fromLatin1(first))) {
                page = view;
            }
        }
        return page != nullptr;
    }());

    // Noticed by another request; the page still has the old session in its address.
    restart();
    call("chats", "refresh", {false});
    QTRY_VERIFY(account()->property("sessionId").toString().toLatin1() != first);
    const QByteArray renewed = account()->property("sessionId").toString().toLatin1();
    m_server.clearRequests();
    page->reload();
    QTRY_COMPARE(sessionsAsked("/pages/home"), QStringList{QString::fromLatin1(renewed)});

    // The cookie goes with the session: the next login's pages do not carry it.
    // Setting a cookie again also reports the old one removed, so only a removal that nothing set again
    // afterwards counts.
    QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
    bool renewedCookieSet = true;
    const auto follow = [&](bool set) {
        return [&renewedCookieSet, &renewed, set](const QNetworkCookie& cookie) {
            if (cookie.name() == "JSESSIONID1" && cookie.value() == renewed) {
                renewedCookieSet = set;
            }
        };
    };
    const QMetaObject::Connection added =
        connect(store, &QWebEngineCookieStore::cookieAdded, this, follow(true));
    const QMetaObject::Connection removed =
        connect(store, &QWebEngineCookieStore::cookieRemoved, this, follow(false));
    RealFrontEnd::invoke(m_front.named("session"), "logout", {false});
    closeWebWindows();
    QTRY_VERIFY(!renewedCookieSet);
    disconnect(added);
    disconnect(removed);
    logIn();
    const QByteArray next = account()->property("sessionId").toString().toLatin1();
    m_server.clearRequests();
    QVERIFY(call("oa", "openWorkbench").toBool());
    QVERIFY(waitForRequest("/pages/home", next));
    for (const FakeOaRequest& request : m_server.requests()) {
        QVERIFY2(!request.header("Cookie").contains(renewed), request.header("Cookie").constData());
    }
}

void TestOaSession::renewingGivesUpAfterAFewLogins_data() {
    QTest::addColumn<Login>("login");
    QTest::addColumn<int>("renewals");
    // Server requests per renewal: Qt sends a GET once more itself when the connection closes unanswered.
    QTest::addColumn<int>("requestsEach");
    // The renewals follow each other on their own (the client's pauses alone lie between them).
    QTest::addColumn<bool>("paced");
    QTest::newRow("login connection dropped") << Login::Drops << 4 << 2 << true;
    QTest::newRow("login never answered") << Login::Silent << 4 << 1 << true;
    QTest::newRow("login answered with a page") << Login::Garbage << 4 << 1 << true;
    QTest::newRow("every new session refused at once") << Login::ForgetsNewSessions << 4 << 1 << false;
    QTest::newRow("password no longer accepted") << Login::RefusesPassword << 1 << 1 << true;
}

void TestOaSession::renewingGivesUpAfterAFewLogins() {
    QFETCH(Login, login);
    QFETCH(int, renewals);
    QFETCH(int, requestsEach);
    QFETCH(bool, paced);
    account()->setProperty("loginTimeoutMs", 300);
    logIn();
    restart();
    m_login = login;
    // The list is asked again and again (as its timer and the user do) while the client renews.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!account()->property("renewing").toBool()) {
                call("chats", "refresh", {false});
            }
            return !account()->property("sessionProblem").toString().isEmpty();
        },
        15000));
    QTRY_VERIFY(visible("oaSessionText") && visible("oaSessionRelogin"));
    QCOMPARE(m_loginTimes.size(), renewals * requestsEach);
    // The pauses between the renewals grow.
    for (int i = 2; paced && i < renewals; ++i) {
        const qint64 before =
            m_loginTimes.at((i - 1) * requestsEach) - m_loginTimes.at((i - 2) * requestsEach);
        const qint64 after = m_loginTimes.at(i * requestsEach) - m_loginTimes.at((i - 1) * requestsEach);
        QVERIFY2(after > before,
                 qPrintable(QStringLiteral("%1: %2 after %3 ms").arg(i).arg(after).arg(before)));
    }
    // Given up: further refusals bring no more logins.
    call("contacts", "refresh");
    call("chats", "refresh", {false});
    QTest::qWait(500);
    QCOMPARE(m_loginTimes.size(), renewals * requestsEach);
    QCOMPARE(account()->property("state").toString(), QStringLiteral("in"));
    QCOMPARE(account()->property("typedPassword").toString().isEmpty(), login == Login::RefusesPassword);
    // The login page, where "重新登录" leads, says why the password is asked for.
    QCOMPARE(account()->property("loginError").toString(),
             login == Login::RefusesPassword ? QStringLiteral("用户名或密码错误") : QString());
}

// Logging in again ("重新登录") while the OA server is away fails; the login page then still has the
// password of this run and logs in with it, until the server itself says the password is wrong.
void TestOaSession::loggingInAgainKeepsThePasswordUntilTheServerRefusesIt() {
    m_front.named("userName")->setProperty("text", loginName());
    m_front.named("password")->setProperty("text", kPassword);
    QMetaObject::invokeMethod(m_front.named("loginButton"), "clicked");
    QTRY_COMPARE(account()->property("state").toString(), QStringLiteral("in"));
    QCOMPARE(m_front.named("password")->property("text").toString(), QString());

    m_login = Login::Drops;
    RealFrontEnd::invoke(m_front.window(), "relogin");
    QTRY_COMPARE(account()->property("state").toString(), QStringLiteral("out"));
    QVERIFY(!account()->property("loginError").toString().isEmpty());
    QVERIFY(!visible("password"));
    QVERIFY(visible("passwordKept"));
    QCOMPARE(m_front.named("userName")->property("text").toString(), loginName());

    m_login = Login::Accepts;
    m_server.clearRequests();
    QMetaObject::invokeMethod(m_front.named("loginButton"), "clicked");
    QTRY_COMPARE(account()->property("state").toString(), QStringLiteral("in"));
    QCOMPARE(logins().size(), 1);
    QCOMPARE(logins().first().target,
             QByteArray("/login?user=") + loginName().toLatin1() + "&password=p%26w%201");

    m_login = Login::RefusesPassword;
    RealFrontEnd::invoke(m_front.window(), "relogin");
    QTRY_COMPARE(account()->property("loginError").toString(), QStringLiteral("用户名或密码错误"));
    QCOMPARE(account()->property("state").toString(), QStringLiteral("out"));
    QVERIFY(visible("password"));
    QVERIFY(!visible("passwordKept"));
    QCOMPARE(account()->property("typedPassword").toString(), QString());
}

BRIMLO_TEST_MAIN(TestOaSession)
#include "tst_oasession.moc"
