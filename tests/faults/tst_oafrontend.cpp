// The real front end on the real back end while the OA server is down, cuts its replies short or answers
// garbage, during the login, an upload and a download: the front end ends in a clear state, the client
// keeps working and nothing half-fetched stays in the cache folders.
#include <QDirIterator>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "app/startup.h"
#include "im/loginserver.h"
#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/prosodyfixture.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/downloadmanager.h"

Q_DECLARE_METATYPE(FakeOaReply)

namespace {

const char kImPassword[] = "oa-faults-im";
const QString kPeer = QStringLiteral("2");

// A login name of this process alone: the list of logged-in accounts is shared by the whole machine.
QString loginName() {
    return QStringLiteral("oaf%1").arg(QCoreApplication::applicationPid());
}

QByteArray loginReply(quint16 imPort) {
    return QByteArrayLiteral(R"({"flag":true,"JSESSIONID1":"5e55105e55105e55105e55105e551055",)") +
           R"("user":{"uid":"1","oid":"2","name":"Ann"},"im":{"port":)" + QByteArray::number(imPort) +
           R"(,"password":")" + kImPassword + R"(","domain":"127.0.0.1"}})";
}

QByteArray uploadReply() {
    return R"({"status":"ok","file_name":"notes.txt","file_size":5,"file_url":"http://127.0.0.1:1/notes.txt"})";
}

QByteArray withNulInside(const QByteArray& body) {
    const int half = body.size() / 2;
    return body.left(half) + QByteArray(1, '\0') + body.mid(half);
}

// The ways an OA server fails to deliver the good answer of the phase under test. "down" rows have no
// server at all when the request is made.
void addTransportFaultRows(const QByteArray& goodBody) {
    FakeOaReply cutOff = FakeOaReply::json(goodBody);
    cutOff.truncateAfter = goodBody.size() / 2;
    FakeOaReply silent = FakeOaReply::json(goodBody);
    silent.delayMs = 10 * 60 * 1000;

    QTest::newRow("refused") << FakeOaReply() << true;
    QTest::newRow("closed without answer") << FakeOaReply::dropped() << false;
    QTest::newRow("closed mid-reply") << cutOff << false;
    QTest::newRow("silent") << silent << false;
    QTest::newRow("error page") << FakeOaReply::withStatus(502, "Bad Gateway", "<html>502</html>") << false;
    QTest::newRow("huge error page") << FakeOaReply::withStatus(500, "Internal Server Error",
                                                                QByteArray(16 << 20, 'e'))
                                     << false;
}

// The rows of a file fetch: the transport faults, and a missing file.
void addFileFetchFaultRows(char fill) {
    QTest::addColumn<FakeOaReply>("reply");
    QTest::addColumn<bool>("down");
    addTransportFaultRows(QByteArray(256 << 10, fill));
    QTest::newRow("not found") << FakeOaReply::withStatus(404, "Not Found", "<html>404</html>") << false;
}

// Answers that arrive whole but are not what the client asked for.
void addGarbageRows(const QByteArray& goodBody) {
    QTest::newRow("html page") << FakeOaReply::withBody("<html><body>系统维护中</body></html>") << false;
    QTest::newRow("invalid json") << FakeOaReply::json(goodBody.left(goodBody.size() - 3)) << false;
    QTest::newRow("nul byte inside") << FakeOaReply::json(withNulInside(goodBody)) << false;
    QTest::newRow("nul bytes only") << FakeOaReply::json(QByteArray(64, '\0')) << false;
    QTest::newRow("huge body") << FakeOaReply::withBody(QByteArray(16 << 20, 'x')) << false;
    QTest::newRow("deep nesting") << FakeOaReply::json(QByteArray(200000, '[')) << false;
}

QStringList cachedFiles() {
    QStringList files;
    QDirIterator it(testenv::dataFolder() + QStringLiteral("/Cache"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

// True when an item on screen shows exactly this text.
bool showsText(QQuickItem* item, const QString& text) {
    if (!item->isVisible()) {
        return false;
    }
    if (item->property("text").toString() == text) {
        return true;
    }
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [&text](QQuickItem* child) { return showsText(child, text); });
}

QVariant plain(QVariant value) {
    if (value.userType() == qMetaTypeId<QJSValue>()) {
        return value.value<QJSValue>().toVariant();
    }
    return value;
}

}  // namespace

class TestOaFrontEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loginFaults_data();
    void loginFaults();
    void uploadFaults_data();
    void uploadFaults();
    void downloadFaults_data();
    void downloadFaults();
    void pictureFaults_data();
    void pictureFaults();
    void downloadsQueuedAtLogoutDoNotHoldTheNextSession();
    void stalledLoginCanBeCancelled();
    void settingsShowWhatIsInEffect();
    void switchingUserOffersTheNameToTypeOver();
    void updateWithoutUpdaterLeavesTheClientOpen();
    void lateAnswerToATimedOutLoginIsIgnored();

private:
    template <typename... Args>
    QVariant call(const char* featureName, const char* function, const Args&... args);
    // A property of one of the session's feature objects ("account", "im", "chats", "transfers").
    QObject* feature(const char* name) const { return m_session->property(name).value<QObject*>(); }
    QVariant state(const char* featureName, const char* name) const {
        return plain(feature(featureName)->property(name));
    }
    QObject* item(const char* objectName) const;
    bool shows(const QString& text) const;
    // Serves the phase's request from a fresh server, or from none for a "down" row.
    void serve(const QByteArray& path, const FakeOaReply& reply, bool down);
    void clickLogin();
    void logIn();
    void fetchFails(const QString& type, const QString& name, const QString& retryText);
    void nextFileArrives();
    QVariantMap message(const QString& uuid);
    QVariantMap lastMessage();
    QString receive(const QString& type, const QString& url, const QString& name);

    ProsodyFixture m_prosody;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QObject* m_root = nullptr;
    QObject* m_session = nullptr;
    std::unique_ptr<FakeOaServer> m_server;
    quint16 m_serverPort = 0;
    int m_received = 0;
};

template <typename... Args>
QVariant TestOaFrontEnd::call(const char* featureName, const char* function, const Args&... args) {
    QVariant result;
    QObject* target = featureName ? feature(featureName) : m_session;
    const bool invoked = QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result),
                                                   QArgument<QVariant>("QVariant", QVariant(args))...);
    if (!invoked) {
        qWarning("session.%s could not be called", function);
    }
    return plain(result);
}

QObject* TestOaFrontEnd::item(const char* objectName) const {
    return m_root->findChild<QObject*>(QLatin1String(objectName));
}

bool TestOaFrontEnd::shows(const QString& text) const {
    auto* window = qobject_cast<QQuickWindow*>(m_root);
    return window && showsText(window->contentItem(), text);
}

void TestOaFrontEnd::initTestCase() {
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    m_prosody.applyToEnvironment();
    QVERIFY(m_prosody.createAccount(QStringLiteral("2pq1"), QLatin1String(kImPassword)));

    FileIo settings;
    settings.IsIniPath();
    settings.writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("registered_2pq1"), QStringLiteral("1"));

    DownLoadManager::getInstance()->setStallTimeout(3000);
    registerCreatableTypes();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    publishBackEnd(m_engine->rootContext());
    m_engine->load(QStringLiteral(BRIMLO_SOURCE_DIR "/qml/main.qml"));
    QVERIFY(!m_engine->rootObjects().isEmpty());
    m_root = m_engine->rootObjects().first();
    m_session = item("session");
    QVERIFY(m_session);
    QVERIFY(feature("account") && feature("im") && feature("chats") && feature("transfers"));
    QVERIFY(item("loginButton") && item("loginError") && item("userName") && item("password"));
}

void TestOaFrontEnd::cleanupTestCase() {
    if (m_session) {
        call(nullptr, "logout", true);
    }
    // The heartbeat would keep the process alive past the test.
    LoginServer::getInstance()->logoutServer();
    m_engine.reset();
}

void TestOaFrontEnd::init() {
    m_server = std::make_unique<FakeOaServer>();
    QVERIFY(m_server->start());
    FileIo().writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), m_server->baseUrl());
    feature("account")->setProperty("loginTimeoutMs", 15000);
    feature("transfers")->setProperty("uploadIdleMs", 60000);
}

void TestOaFrontEnd::cleanup() {
    call(nullptr, "logout", true);
    m_server.reset();
    QDir(testenv::dataFolder() + QStringLiteral("/Cache")).removeRecursively();
}

void TestOaFrontEnd::serve(const QByteArray& path, const FakeOaReply& reply, bool down) {
    if (down) {
        m_serverPort = m_server->port();
        m_server.reset();
        return;
    }
    if (!m_server) {
        // Back where it was, as a restarted server is.
        m_server = std::make_unique<FakeOaServer>();
        QVERIFY(m_server->start(m_serverPort));
    }
    m_server->setRoute(path, reply);
}

void TestOaFrontEnd::clickLogin() {
    item("userName")->setProperty("text", loginName());
    item("password")->setProperty("text", QStringLiteral("pw"));
    QMetaObject::invokeMethod(item("loginButton"), "clicked");
}

// Logs in through the form against a good server and waits for the IM session.
void TestOaFrontEnd::logIn() {
    serve("/login", FakeOaReply::json(loginReply(m_prosody.port())), false);
    clickLogin();
    QTRY_COMPARE_WITH_TIMEOUT(state("account", "state").toString(), QStringLiteral("in"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(state("im", "connected").toBool(), 20000);
    // The main panel is made at the first login.
    QVERIFY(item("mainWindow"));
    QMetaObject::invokeMethod(item("mainWindow"), "open", Q_ARG(QVariant, kPeer),
                              Q_ARG(QVariant, QStringLiteral("user")), Q_ARG(QVariant, QStringLiteral("Bo")));
}

QVariantMap TestOaFrontEnd::message(const QString& uuid) {
    return call("chats", "findMessage", kPeer, uuid).toMap();
}

QVariantMap TestOaFrontEnd::lastMessage() {
    const QVariantList messages = call("chats", "messagesOf", kPeer).toList();
    return messages.isEmpty() ? QVariantMap() : messages.last().toMap();
}

// Hands the front end a file, img or voice message from the peer, as the IM layer does; returns its uuid.
QString TestOaFrontEnd::receive(const QString& type, const QString& url, const QString& name) {
    const QString uuid =
        QStringLiteral("0aef0000-0000-4000-8000-%1").arg(++m_received, 12, 10, QLatin1Char('0'));
    const QString body =
        QStringLiteral(R"({"type":"%1","data":{"file_name":"%2","file_size":5,"file_url":"%3",)"
                       R"("file_width":4,"file_height":3},"send_time":"1579055000",)"
                       R"("name":"Bo","uuid":"%4"})")
            .arg(type, name, url, uuid);
    call("chats", "onSingleMessage", body, kPeer);
    return uuid;
}

void TestOaFrontEnd::loginFaults_data() {
    QTest::addColumn<FakeOaReply>("reply");
    QTest::addColumn<bool>("down");
    addTransportFaultRows(loginReply(m_prosody.port()));
    addGarbageRows(loginReply(m_prosody.port()));
    QTest::newRow("user not an object")
        << FakeOaReply::json(R"({"flag":true,"JSESSIONID1":"5e55105e","user":"Ann"})") << false;
    QTest::newRow("not an object") << FakeOaReply::json("[true]") << false;
}

void TestOaFrontEnd::loginFaults() {
    QFETCH(FakeOaReply, reply);
    QFETCH(bool, down);
    feature("account")->setProperty("loginTimeoutMs", 1500);
    serve("/login", reply, down);
    clickLogin();
    QTRY_COMPARE_WITH_TIMEOUT(state("account", "state").toString(), QStringLiteral("out"), 10000);

    QObject* error = item("loginError");
    QVERIFY(error->property("visible").toBool());
    const QString text = error->property("text").toString();
    QVERIFY2(text == QStringLiteral("无法连接OA服务器，请检查网络设置") ||
                 text == QStringLiteral("OA服务器的回复无法识别"),
             qPrintable(text));
    QVERIFY(item("userName")->property("enabled").toBool());
    QVERIFY(item("password")->property("enabled").toBool());
    QVERIFY(item("loginButton")->property("enabled").toBool());
    QCOMPARE(item("loginButton")->property("text").toString(), QStringLiteral("登录"));
    // Typing again replaces the password.
    QCOMPARE(item("password")->property("selectedText").toString(), QStringLiteral("pw"));

    // The form works again once the server does.
    feature("account")->setProperty("loginTimeoutMs", 15000);
    logIn();
}

void TestOaFrontEnd::uploadFaults_data() {
    QTest::addColumn<FakeOaReply>("reply");
    QTest::addColumn<bool>("down");
    addTransportFaultRows(uploadReply());
    addGarbageRows(uploadReply());
    QTest::newRow("not ok") << FakeOaReply::json(R"({"status":"error","msg":"disk full"})") << false;
    QTest::newRow("ok without address")
        << FakeOaReply::json(R"({"status":"ok","file_name":"notes.txt"})") << false;
}

void TestOaFrontEnd::uploadFaults() {
    QFETCH(FakeOaReply, reply);
    QFETCH(bool, down);
    logIn();
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString path = testenv::home() + QStringLiteral("/notes.txt");
    QVERIFY(testfiles::writeFile(path, "notes"));
    feature("transfers")->setProperty("uploadIdleMs", 1000);

    serve("/upload", reply, down);
    call("transfers", "sendFile", kPeer, path, 1);
    const QString uuid = lastMessage().value(QStringLiteral("uuid")).toString();
    QVERIFY(!uuid.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(message(uuid).value(QStringLiteral("status")).toString(),
                              QStringLiteral("failed"), 15000);
    QTRY_VERIFY(shows(QStringLiteral("发送失败")));
    QCOMPARE(testfiles::readFile(path), QByteArray("notes"));

    // The next upload to a working server goes through.
    feature("transfers")->setProperty("uploadIdleMs", 60000);
    serve("/upload", FakeOaReply::json(uploadReply()), false);
    call("transfers", "sendFile", kPeer, path, 1);
    const QString next = lastMessage().value(QStringLiteral("uuid")).toString();
    QVERIFY(next != uuid);
    QTRY_COMPARE_WITH_TIMEOUT(message(next).value(QStringLiteral("status")).toString(), QString(), 15000);
    QCOMPARE(message(next).value(QStringLiteral("fileUrl")).toString(),
             QStringLiteral("http://127.0.0.1:1/notes.txt"));
    QCOMPARE(message(uuid).value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
}

// Logs in and receives the peer's file (fetched on request) or picture (fetched at once) whose fetch meets
// the row's fault: the message ends failed, offers retryText, and nothing is left in the cache.
void TestOaFrontEnd::fetchFails(const QString& type, const QString& name, const QString& retryText) {
    QFETCH(FakeOaReply, reply);
    QFETCH(bool, down);
    logIn();
    if (QTest::currentTestFailed()) {
        return;
    }
    const QByteArray path = "/files/" + name.toUtf8();
    const QString url = m_server->url(QString::fromUtf8(path));
    serve(path, reply, down);
    const QString uuid = receive(type, url, name);
    QVERIFY(!message(uuid).isEmpty());
    if (type == QLatin1String("file")) {
        call("transfers", "fetchFile", kPeer, uuid);
    }
    QTRY_COMPARE_WITH_TIMEOUT(message(uuid).value(QStringLiteral("status")).toString(),
                              QStringLiteral("failed"), 15000);
    QTRY_VERIFY(shows(retryText));
    QCOMPARE(cachedFiles(), QStringList());
}

// The peer's next file, from a working server, arrives whole.
void TestOaFrontEnd::nextFileArrives() {
    serve("/files/next.pdf", FakeOaReply::withBody("whole"), false);
    const QString next = receive(QStringLiteral("file"), m_server->url(QStringLiteral("/files/next.pdf")),
                                 QStringLiteral("next.pdf"));
    call("transfers", "fetchFile", kPeer, next);
    QTRY_COMPARE_WITH_TIMEOUT(message(next).value(QStringLiteral("status")).toString(),
                              QStringLiteral("done"), 15000);
    QCOMPARE(testfiles::readFile(message(next).value(QStringLiteral("localPath")).toString()),
             QByteArray("whole"));
}

void TestOaFrontEnd::downloadFaults_data() {
    addFileFetchFaultRows('d');
}

void TestOaFrontEnd::downloadFaults() {
    fetchFails(QStringLiteral("file"), QStringLiteral("report.pdf"), QStringLiteral("重新下载"));
    if (QTest::currentTestFailed()) {
        return;
    }

    nextFileArrives();
}

void TestOaFrontEnd::pictureFaults_data() {
    addFileFetchFaultRows('p');
}

void TestOaFrontEnd::pictureFaults() {
    fetchFails(QStringLiteral("img"), QStringLiteral("photo.png"), QStringLiteral("图片下载失败"));
    if (QTest::currentTestFailed()) {
        return;
    }

    // The next picture from a working server arrives.
    const QByteArray picture = testfiles::png(8, 6);
    serve("/files/next.png", FakeOaReply::withBody(picture, "image/png"), false);
    const QString next = receive(QStringLiteral("img"), m_server->url(QStringLiteral("/files/next.png")),
                                 QStringLiteral("next.png"));
    const QString saved = message(next).value(QStringLiteral("localPath")).toString();
    QTRY_COMPARE(testfiles::readFile(saved), picture);
    QCOMPARE(message(next).value(QStringLiteral("status")).toString(), QString());
}

// A stalled download with another queued behind it when the user logs out: once the stalled one fails,
// the next session's downloads go ahead.
void TestOaFrontEnd::downloadsQueuedAtLogoutDoNotHoldTheNextSession() {
    logIn();
    if (QTest::currentTestFailed()) {
        return;
    }
    FakeOaReply silent = FakeOaReply::withBody("late");
    silent.delayMs = 10 * 60 * 1000;
    serve("/files/stalled.pdf", silent, false);
    const QString stalled =
        receive(QStringLiteral("file"), m_server->url(QStringLiteral("/files/stalled.pdf")),
                QStringLiteral("stalled.pdf"));
    const QString queued = receive(QStringLiteral("file"), m_server->url(QStringLiteral("/files/queued.pdf")),
                                   QStringLiteral("queued.pdf"));
    call("transfers", "fetchFile", kPeer, stalled);
    call("transfers", "fetchFile", kPeer, queued);
    QVERIFY(m_server->waitForRequests(m_server->requestCount() + 1));
    call(nullptr, "logout", true);

    logIn();
    if (QTest::currentTestFailed()) {
        return;
    }
    nextFileArrives();
}

// Switching user leaves the last user's name selected in the form, so that typing replaces it.
void TestOaFrontEnd::switchingUserOffersTheNameToTypeOver() {
    logIn();
    if (QTest::currentTestFailed()) {
        return;
    }
    QMetaObject::invokeMethod(m_root, "switchUser");
    QCOMPARE(state("account", "state").toString(), QStringLiteral("out"));
    QCOMPARE(item("userName")->property("selectedText").toString(), loginName());
    QVERIFY(item("userName")->property("focus").toBool());
    QCOMPARE(item("password")->property("text").toString(), QString());
}

// A choice left without 保存 is not shown again as if it were in effect.
void TestOaFrontEnd::settingsShowWhatIsInEffect() {
    QObject* settings = item("settingsDialog");
    QObject* english = item("englishOption");
    QVERIFY(settings && english);
    QMetaObject::invokeMethod(settings, "open");
    QTRY_VERIFY(settings->property("opened").toBool());
    QVERIFY(!english->property("checked").toBool());
    english->setProperty("checked", true);
    QMetaObject::invokeMethod(settings, "close");
    QTRY_VERIFY(!settings->property("visible").toBool());
    QMetaObject::invokeMethod(settings, "open");
    QTRY_VERIFY(settings->property("opened").toBool());
    QVERIFY(!english->property("checked").toBool());
    QVERIFY(item("chineseOption")->property("checked").toBool());
    QMetaObject::invokeMethod(settings, "close");
    QTRY_VERIFY(!settings->property("visible").toBool());
}

// A login the server does not answer can be given up at once; its late answer changes nothing.
void TestOaFrontEnd::stalledLoginCanBeCancelled() {
    FakeOaReply slowWelcome = FakeOaReply::json(loginReply(m_prosody.port()));
    slowWelcome.delayMs = 2000;
    m_server->queueReply("/login", slowWelcome);
    clickLogin();
    QCOMPARE(state("account", "state").toString(), QStringLiteral("web"));
    QObject* cancel = item("cancelLogin");
    QVERIFY(cancel && cancel->property("visible").toBool());
    QVERIFY(!item("loginButton")->property("enabled").toBool());

    QMetaObject::invokeMethod(cancel, "clicked");
    QCOMPARE(state("account", "state").toString(), QStringLiteral("out"));
    QVERIFY(!item("loginError")->property("visible").toBool());
    QVERIFY(!cancel->property("visible").toBool());
    QVERIFY(item("loginButton")->property("enabled").toBool());
    QVERIFY(item("password")->property("enabled").toBool());
    QTest::qWait(2500);
    QCOMPARE(state("account", "state").toString(), QStringLiteral("out"));
    logIn();
}

// A newer version is announced after login; asked to update where no updater starts (none beside the
// test), the client stays and offers the package's address.
void TestOaFrontEnd::updateWithoutUpdaterLeavesTheClientOpen() {
    serve(
        "/version",
        FakeOaReply::json(
            R"({"object":{"softVersionPCNO":"2099.01.01.1","pcfilePath":"http://127.0.0.1:1/brimlo.deb"}})"),
        false);
    logIn();
    QTRY_VERIFY(shows(QStringLiteral("有新版本 2099.01.01.1，可在“关于”中更新")));
    call("oa", "startUpdate");
    QObject* dialog = item("updateByHand");
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("visible").toBool());
    QVERIFY(dialog->property("message").toString().contains(QStringLiteral("http://127.0.0.1:1/brimlo.deb")));
    QVERIFY(dialog->property("message").toString().contains(QStringLiteral("2099.01.01.1")));
    QMetaObject::invokeMethod(dialog, "close");
}

// A slow server answers the first attempt only after the user has tried again: the second attempt's own
// answer decides.
void TestOaFrontEnd::lateAnswerToATimedOutLoginIsIgnored() {
    FakeOaReply lateRefusal = FakeOaReply::json(R"({"flag":false,"msg":"用户名或密码错误"})");
    lateRefusal.delayMs = 3000;
    FakeOaReply slowWelcome = FakeOaReply::json(loginReply(m_prosody.port()));
    slowWelcome.delayMs = 3000;
    m_server->queueReply("/login", lateRefusal);
    m_server->setRoute("/login", slowWelcome);

    feature("account")->setProperty("loginTimeoutMs", 1000);
    clickLogin();
    QTRY_COMPARE(state("account", "state").toString(), QStringLiteral("out"));
    feature("account")->setProperty("loginTimeoutMs", 15000);
    clickLogin();
    QTRY_COMPARE_WITH_TIMEOUT(state("account", "state").toString(), QStringLiteral("in"), 10000);
    QCOMPARE(state("account", "loginError").toString(), QString());
}

BRIMLO_TEST_MAIN(TestOaFrontEnd)
#include "tst_oafrontend.moc"
