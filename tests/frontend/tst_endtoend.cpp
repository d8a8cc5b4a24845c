#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "app/startup.h"
#include "app/translator.h"
#include "im/loginserver.h"
#include "local/fileio.h"
#include "support/logcapture.h"
#include "support/notificationbus.h"
#include "support/programrunner.h"
#include "support/prosodyfixture.h"
#include "support/qmlfaults.h"
#include "support/testenvironment.h"
#include "tools/devoa/accounts.h"
#include "tools/devoa/httpserver.h"
#include "tools/devoa/oaservice.h"

namespace {

const char kImPassword[] = "e2e-im-password";

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The real front end beside the test's own main.qml (or with its own, withMain).
bool copyFrontEnd(const QString& target, bool withMain = false) {
    const QString source = QStringLiteral(BRIMLO_SOURCE_DIR "/qml");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(source).relativeFilePath(path);
        if (relative == QLatin1String("main.qml") && !withMain) {
            continue;
        }
        QDir().mkpath(QFileInfo(target + QLatin1Char('/') + relative).absolutePath());
        if (!QFile::copy(path, target + QLatin1Char('/') + relative)) {
            return false;
        }
    }
    return true;
}

// Names of the processes whose parent is pid.
QStringList childProcessNames(qint64 pid) {
    QStringList names;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // The name is in parentheses and may hold spaces; the parent pid is the second field after it.
        const QByteArray stat = readFile(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        if (open < 0 || close < open) {
            continue;
        }
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid) {
            names << QString::fromUtf8(stat.mid(open + 1, close - open - 1));
        }
    }
    return names;
}

// The visible item showing exactly this text, the deepest first (a button's label before the button).
QQuickItem* itemShowing(QQuickItem* item, const QString& text) {
    if (!item->isVisible() || item->opacity() < 0.01) {
        return nullptr;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = itemShowing(child, text)) {
            return found;
        }
    }
    return item->property("text").toString() == text && item->width() > 0 ? item : nullptr;
}

void clickCentre(QQuickWindow* window, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// The in-process front end logs out and speaks Chinese again however the test ends.
struct LogOutAtEnd {
    ~LogOutAtEnd() {
        Translator::instance()->load(QStringLiteral("zh"));
        LoginServer::getInstance()->logoutServer();
    }
};

// Ends the programs however the test ends.
struct Stopper {
    QList<ProgramRunner*> runners;
    ~Stopper() {
        for (ProgramRunner* runner : runners) {
            runner->stop();
        }
    }
};

// Alice in this process's real front end, bob as a running client that prints what reaches him. The
// members end in reverse order: alice logs out, the front end goes, then bob stops.
struct AliceAndBob {
    std::unique_ptr<ProgramRunner> bob;
    Stopper stopper;
    QQmlApplicationEngine engine;
    LogOutAtEnd logOut;
};

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frontEndLoadsWithoutQmlErrors_data();
    void frontEndLoadsWithoutQmlErrors();
    void twoClientsExchangeTextReceiptAndPicture();
    void unreadCountsOnceAndStaysReadAfterRelogin();
    void userDrivesTheRealFrontEnd();
    void noticeOpensItsConversationAndPeerPresenceShows();
    void pastedAndDroppedFilesReachThePeer();

private:
    std::unique_ptr<ProgramRunner> client(const QString& login, const QString& password, const QString& role,
                                          const QString& peer, const QString& picture,
                                          const QString& driver = QStringLiteral("main.qml"));
    QString reported(ProgramRunner& runner, const QString& key);
    // Prosody with the accounts of alice (1) and bob (2), and the development OA server in this process.
    bool startServers(ProsodyFixture& prosody,
                      const QStringList& logins = {QStringLiteral("alice"), QStringLiteral("bob")});
    bool printed(ProgramRunner& runner, const QString& line);
    QQuickItem* showing(const QString& text) const;
    // The presence mark of the row that shows this name ("" for none).
    QString rowPresence(const QString& name) const;
    bool drawn();
    bool click(const QString& text);
    void clickItem(QQuickItem* item);
    // Typed key by key (plain ASCII).
    void type(const QString& text);
    QObject* feature(const char* name) const;
    bool openFrontEnd(QQmlApplicationEngine& engine);
    void logInAsAlice();
    // Starts bob, opens the front end and logs alice in, until bob is online; check currentTestFailed().
    void startAliceAndBob(AliceAndBob& both);
    // Opens the conversation with this contact from the contact list; the composer, once it has the keyboard.
    QObject* openContact(const QString& name);
    QQuickWindow* m_window = nullptr;

    std::unique_ptr<LogCapture> m_log;
    QHash<ProgramRunner*, QByteArray> m_output;
    std::unique_ptr<QTemporaryDir> m_oaData;
    std::unique_ptr<devoa::OaService> m_service;
    std::unique_ptr<devoa::HttpServer> m_server;
    QString m_oaBase;
    QString m_text = QStringLiteral("你好 \"bob\" \\ <b>不是粗体</b>");
};

// The rest of the first line holding "E2E <key>" in the program's output so far; null until there is one.
QString TestEndToEnd::reported(ProgramRunner& runner, const QString& key) {
    QByteArray& buffer = m_output[&runner];
    buffer += runner.process().readAll();
    const QString output = QString::fromUtf8(buffer);
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(QStringLiteral("E2E ") + key);
        if (at >= 0) {
            return line.mid(at + 4 + key.size()).trimmed();
        }
    }
    return QString();
}

std::unique_ptr<ProgramRunner> TestEndToEnd::client(const QString& login, const QString& password,
                                                    const QString& role, const QString& peer,
                                                    const QString& picture, const QString& driver) {
    QFile qml(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/frontend/endtoend/") + driver);
    if (!qml.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    auto runner = std::make_unique<ProgramRunner>(qml.readAll(), ProgramRunner::Layout::Development);
    if (!runner->isValid() || !copyFrontEnd(runner->root() + QStringLiteral("/qml"))) {
        return nullptr;
    }
    QDir().mkpath(runner->dataFolder());
    QSettings settings(runner->dataFolder() + QStringLiteral("/setting.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("login/dnsip"), m_oaBase);
    settings.setValue(QStringLiteral("e2e/role"), role);
    settings.setValue(QStringLiteral("e2e/user"), login);
    settings.setValue(QStringLiteral("e2e/password"), password);
    settings.setValue(QStringLiteral("e2e/peer"), peer);
    settings.setValue(QStringLiteral("e2e/text"), m_text);
    settings.setValue(QStringLiteral("e2e/picture"), picture);
    settings.sync();
    runner->addEnvironment(QStringLiteral("BRIMLO_IM_REGISTRATION_PASSWORD=") + QLatin1String(kImPassword));
    return runner;
}

bool TestEndToEnd::startServers(ProsodyFixture& prosody, const QStringList& logins) {
    if (!prosody.start()) {
        qWarning().noquote() << prosody.lastError();
        return false;
    }
    prosody.applyToEnvironment();
    m_oaData = std::make_unique<QTemporaryDir>();
    devoa::ServiceConfig config;
    config.dataFolder = m_oaData->path();
    config.imPort = prosody.port();
    config.imPassword = QLatin1String(kImPassword);
    config.xmppDomain = prosody.domain();
    config.conferenceHost = prosody.conferenceHost();
    // uids 1, 2, ... in the order given
    for (int i = 0; i < logins.size(); ++i) {
        const QString uid = QString::number(i + 1);
        if (!prosody.createAccount(QStringLiteral("2pq") + uid, QLatin1String(kImPassword))) {
            return false;
        }
        devoa::Account account;
        account.login = logins.at(i);
        account.uid = uid;
        account.name = account.login;
        account.passwordHash = devoa::hashPassword(account.login + QStringLiteral("-secret"));
        config.accounts.accounts.append(account);
    }
    m_service = std::make_unique<devoa::OaService>(config);
    m_server = std::make_unique<devoa::HttpServer>(
        [this](const devoa::HttpRequest& request) { return m_service->handle(request); });
    if (!m_server->listen()) {
        return false;
    }
    m_oaBase = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
    m_service->setBaseUrl(m_oaBase);
    return true;
}

void TestEndToEnd::init() {
    m_log = std::make_unique<LogCapture>();
}

// Fails the case when the front end, here or in a program it started, wrote a line that shows a fault.
void TestEndToEnd::cleanup() {
    QStringList faults = qmlfaults::in(m_log->lines());
    m_log.reset();
    for (auto it = m_output.cbegin(); it != m_output.cend(); ++it) {
        faults += qmlfaults::in(QString::fromUtf8(it.value()).split(QLatin1Char('\n')));
    }
    if (QTest::currentTestFailed()) {
        for (auto it = m_output.cbegin(); it != m_output.cend(); ++it) {
            qWarning().noquote() << "program output:\n" << QString::fromUtf8(it.value()).right(6000);
        }
    }
    m_output.clear();
    m_server.reset();
    m_service.reset();
    m_oaData.reset();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestEndToEnd::frontEndLoadsWithoutQmlErrors_data() {
    QTest::addColumn<QByteArray>("mainQml");
    // The real main.qml: the login page with the settings and message dialogs.
    QTest::newRow("start") << QByteArray();
    // The main panel is made at the first login; here it is built at once around a session.
    QTest::newRow("main panel") << QByteArray(R"(import QtQuick 2.15
import QtQuick.Window 2.15
import "session"
Window {
    width: 980
    height: 660
    visible: true
    function brimlo() {}
    function about() {}
    function switchUser() {}
    function relogin() {}
    function main_quit() { Qt.quit() }
    function trayIconTriggered() {}
    Session { id: session; backend: Backend {} }
    MainWindow { anchors.fill: parent; session: session; backend: session.backend }
}
)");
}

void TestEndToEnd::frontEndLoadsWithoutQmlErrors() {
    QFETCH(QByteArray, mainQml);
    ProgramRunner runner(mainQml, ProgramRunner::Layout::Development);
    QVERIFY(runner.isValid());
    QVERIFY(copyFrontEnd(runner.root() + QStringLiteral("/qml"), mainQml.isNull()));
    QVERIFY(runner.start());
    Stopper stopper{{&runner}};
    // Give the engine time to report.
    QTest::qWait(4000);
    QCOMPARE(runner.process().state(), QProcess::Running);
    const QString output = QString::fromUtf8(runner.process().readAll());
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        QVERIFY2(!line.contains(QLatin1String(".qml:")) && !line.contains(QLatin1String("Error")),
                 qPrintable(line));
    }
    // The web engine (its helper processes) starts only when a web window or the browser is opened.
    const QStringList children = childProcessNames(runner.process().processId());
    QVERIFY2(children.filter(QStringLiteral("WebEngine")).isEmpty(),
             qPrintable(children.join(QLatin1Char(' '))));
}

void TestEndToEnd::twoClientsExchangeTextReceiptAndPicture() {
    ProsodyFixture prosody;
    QVERIFY(startServers(prosody));

    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 220));
    const QString picture = testenv::home() + QStringLiteral("/photo.png");
    QVERIFY(image.save(picture));

    auto sender = client(QStringLiteral("alice"), QStringLiteral("alice-secret"), QStringLiteral("sender"),
                         QStringLiteral("2"), picture);
    auto receiver = client(QStringLiteral("bob"), QStringLiteral("bob-secret"), QStringLiteral("receiver"),
                           QStringLiteral("1"), QString());
    QVERIFY(sender && receiver);
    Stopper stopper{{sender.get(), receiver.get()}};
    QVERIFY(receiver->start());
    QVERIFY(sender->start());

    QTRY_VERIFY_WITH_TIMEOUT(!reported(*receiver, QStringLiteral("online")).isNull() ||
                                 !reported(*receiver, QStringLiteral("missing")).isNull(),
                             30000);
    if (!reported(*receiver, QStringLiteral("missing")).isNull()) {
        QSKIP("the program does not publish the conversation back end yet");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*sender, QStringLiteral("online")).isNull(), 30000);

    QTRY_VERIFY_WITH_TIMEOUT(!reported(*sender, QStringLiteral("text-delivered")).isNull(), 30000);
    QCOMPARE(reported(*receiver, QStringLiteral("text 1")), m_text);

    QTRY_VERIFY_WITH_TIMEOUT(!reported(*receiver, QStringLiteral("picture-saved")).isNull(), 30000);
    const QString saved = reported(*receiver, QStringLiteral("picture-saved"));
    QVERIFY2(saved.startsWith(receiver->documentsFolder() + QStringLiteral("/brimlo_zelk/Cache/img/")),
             qPrintable(saved));
    QCOMPARE(readFile(saved), readFile(picture));
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*sender, QStringLiteral("picture-delivered")).isNull(), 30000);
}

// A message sent while the reader is logged out reaches it twice (offline over IM and in the conversation
// list's count) and counts once; a message that arrives while its conversation is open is read, also after
// the reader logs out and in again.
void TestEndToEnd::unreadCountsOnceAndStaysReadAfterRelogin() {
    ProsodyFixture prosody;
    QVERIFY(startServers(prosody));
    auto writer = client(QStringLiteral("alice"), QStringLiteral("alice-secret"), QStringLiteral("writer"),
                         QStringLiteral("2"), QString(), QStringLiteral("unread.qml"));
    auto reader = client(QStringLiteral("bob"), QStringLiteral("bob-secret"), QStringLiteral("reader"),
                         QStringLiteral("1"), QString(), QStringLiteral("unread.qml"));
    QVERIFY(writer && reader);
    Stopper stopper{{writer.get(), reader.get()}};
    QVERIFY(writer->start());
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*writer, QStringLiteral("sent-one")).isNull(), 30000);
    // The reader logs in once "one" is archived for it.
    const auto ask = [this](const QByteArray& path, const QString& query, const QByteArray& session) {
        devoa::HttpRequest request;
        request.method = "GET";
        request.path = path;
        request.query.setQuery(query);
        if (!session.isEmpty()) {
            request.headers.append({"Cookie", "JSESSIONID1=" + session});
        }
        return QJsonDocument::fromJson(m_service->handle(request).body).object();
    };
    const QByteArray bob = ask("/login", QStringLiteral("user=bob&password=bob-secret"), QByteArray())
                               .value(QStringLiteral("JSESSIONID1"))
                               .toString()
                               .toLatin1();
    QTRY_COMPARE_WITH_TIMEOUT(ask("/conversations", QString(), bob)
                                  .value(QStringLiteral("conversations"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("unread"))
                                  .toInt(),
                              1, 10000);
    QVERIFY(reader->start());

    QTRY_VERIFY_WITH_TIMEOUT(!reported(*reader, QStringLiteral("unread-after-login")).isNull(), 60000);
    QCOMPARE(reported(*reader, QStringLiteral("unread-after-login")), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*writer, QStringLiteral("sent-two")).isNull(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*reader, QStringLiteral("unread-while-open")).isNull(), 30000);
    QCOMPARE(reported(*reader, QStringLiteral("unread-while-open")), QStringLiteral("0"));
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*reader, QStringLiteral("unread-after-relogin")).isNull(), 60000);
    QCOMPARE(reported(*reader, QStringLiteral("unread-after-relogin")), QStringLiteral("0"));
}

// Whether the program has printed a line ending in this text so far.
bool TestEndToEnd::printed(ProgramRunner& runner, const QString& line) {
    reported(runner, QStringLiteral("-"));
    const QStringList lines = QString::fromUtf8(m_output[&runner]).split(QLatin1Char('\n'));
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&line](const QString& l) { return l.trimmed().endsWith(line); });
}

QQuickItem* TestEndToEnd::showing(const QString& text) const {
    return itemShowing(m_window->contentItem(), text);
}

QString TestEndToEnd::rowPresence(const QString& name) const {
    for (QQuickItem* item = showing(name); item != nullptr; item = item->parentItem()) {
        if (auto* mark = item->findChild<QQuickItem*>(QStringLiteral("presenceMark"))) {
            return mark->parentItem()->property("presence").toString();
        }
    }
    return QString();
}

// A user clicks only what the window has drawn. A view lays out its rows when the next frame is drawn: a list
// shown the first time still has the rows it made while it had no height, and a row outside that height takes
// no clicks until then.
bool TestEndToEnd::drawn() {
    QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
    m_window->update();
    return frames.wait(5000);
}

void TestEndToEnd::clickItem(QQuickItem* item) {
    QVERIFY(drawn());
    clickCentre(m_window, item);
}

bool TestEndToEnd::click(const QString& text) {
    if (!drawn()) {
        qWarning() << "no frame drawn";
        return false;
    }
    QQuickItem* item = showing(text);
    if (!item) {
        qWarning().noquote() << "nothing shows" << text;
        return false;
    }
    clickCentre(m_window, item);
    return true;
}

void TestEndToEnd::type(const QString& text) {
    for (const QChar c : text) {
        QTest::keyClick(m_window, c.toLatin1());
    }
}

QObject* TestEndToEnd::feature(const char* name) const {
    QObject* session = m_window->findChild<QObject*>(QStringLiteral("session"));
    return session ? session->property(name).value<QObject*>() : nullptr;
}

// The real main.qml in this process for alice, on the real back end; the window is m_window.
bool TestEndToEnd::openFrontEnd(QQmlApplicationEngine& engine) {
    FileIo settings;
    settings.IsIniPath();
    settings.writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), m_oaBase);
    settings.writeIniFile(QStringLiteral("login"), QStringLiteral("username"), QStringLiteral("alice"));
    settings.writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("registered_2pq1"), QStringLiteral("1"));
    // In Chinese, whatever an earlier case chose.
    settings.writeIniFile(QStringLiteral("def"), QStringLiteral("language"), QStringLiteral("zh"));
    QCoreApplication::installTranslator(Translator::instance());
    registerCreatableTypes();
    publishBackEnd(engine.rootContext());
    QObject::connect(Translator::instance(), &Translator::languageChanged, &engine, &QQmlEngine::retranslate);
    engine.load(QStringLiteral(BRIMLO_SOURCE_DIR "/qml/main.qml"));
    if (engine.rootObjects().isEmpty()) {
        return false;
    }
    m_window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    return m_window && QTest::qWaitForWindowExposed(m_window);
}

// Types the password into the form, where the cursor waits with the user name remembered.
void TestEndToEnd::logInAsAlice() {
    QTRY_VERIFY(m_window->activeFocusItem() &&
                m_window->activeFocusItem()->objectName() == QLatin1String("password"));
    type(QStringLiteral("alice-secret"));
    QTest::keyClick(m_window, Qt::Key_Enter, Qt::KeypadModifier);
    QObject* account = feature("account");
    QTRY_VERIFY_WITH_TIMEOUT(account->property("state").toString() == QLatin1String("in") ||
                                 !account->property("loginError").toString().isEmpty(),
                             15000);
    if (account->property("state").toString() != QLatin1String("in")) {
        // An earlier run left the account in the machine's shared list: a second try goes ahead.
        QTest::keyClick(m_window, Qt::Key_Enter, Qt::KeypadModifier);
    }
    QTRY_VERIFY_WITH_TIMEOUT(feature("im")->property("connected").toBool(), 30000);
}

void TestEndToEnd::startAliceAndBob(AliceAndBob& both) {
    both.bob = client(QStringLiteral("bob"), QStringLiteral("bob-secret"), QStringLiteral("receiver"),
                      QStringLiteral("1"), QString());
    QVERIFY(both.bob);
    both.stopper.runners = {both.bob.get()};
    QVERIFY(both.bob->start());
    QVERIFY(openFrontEnd(both.engine));
    logInAsAlice();
    if (QTest::currentTestFailed()) {
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*both.bob, QStringLiteral("online")).isNull(), 30000);
}

QObject* TestEndToEnd::openContact(const QString& name) {
    if (!click(QStringLiteral("联系人"))) {
        return nullptr;
    }
    if (!QTest::qWaitFor([&] { return showing(name) != nullptr; }, 5000)) {
        return nullptr;
    }
    QObject* input = m_window->findChild<QObject*>(QStringLiteral("messageInput"));
    if (!click(name) || !input) {
        return nullptr;
    }
    const bool focused = QTest::qWaitFor([&] { return m_window->activeFocusItem() == input; }, 5000);
    return focused ? input : nullptr;
}

// The real main.qml on the real back end, used with mouse and keyboard as a user does, against a second
// running client: the composer keeps a draft per conversation, Enter and the keypad's Enter send, the
// language changes at once, and switching user leaves no password behind.
void TestEndToEnd::userDrivesTheRealFrontEnd() {
    ProsodyFixture prosody;
    QVERIFY(startServers(prosody, {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")}));
    AliceAndBob both;
    startAliceAndBob(both);
    if (QTest::currentTestFailed()) {
        return;
    }
    ProgramRunner* bob = both.bob.get();

    // The contact list shows who is online before any conversation opens.
    QVERIFY(click(QStringLiteral("联系人")));
    QTRY_VERIFY(showing(QStringLiteral("carol")));
    QTRY_COMPARE_WITH_TIMEOUT(rowPresence(QStringLiteral("bob")), QStringLiteral("online"), 15000);
    QCOMPARE(rowPresence(QStringLiteral("carol")), QStringLiteral("offline"));

    // A draft for bob stays with bob while carol's conversation is open.
    QObject* input = openContact(QStringLiteral("bob"));
    QVERIFY(input);
    type(QStringLiteral("draft for bob"));
    QVERIFY(click(QStringLiteral("联系人")));
    QVERIFY(click(QStringLiteral("carol")));
    QTRY_COMPARE(input->property("text").toString(), QString());
    QTRY_COMPARE(m_window->activeFocusItem(), input);
    QVERIFY(click(QStringLiteral("联系人")));
    QVERIFY(click(QStringLiteral("bob")));
    QTRY_COMPARE(input->property("text").toString(), QStringLiteral("draft for bob"));

    // Enter sends the draft to bob; the keypad's Enter sends too; Shift+Enter only starts a new line.
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(printed(*bob, QStringLiteral("E2E text 1 draft for bob")), 20000);
    QTRY_COMPARE(input->property("text").toString(), QString());
    type(QStringLiteral("two"));
    QTest::keyClick(m_window, Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("lines"));
    QTRY_COMPARE(input->property("text").toString(), QStringLiteral("two\nlines"));
    QTest::keyClick(m_window, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY_WITH_TIMEOUT(printed(*bob, QStringLiteral("E2E text 1 two")), 20000);
    QTRY_COMPARE(input->property("text").toString(), QString());
    QVERIFY(click(QStringLiteral("联系人")));
    QVERIFY(click(QStringLiteral("carol")));
    QTRY_COMPARE(input->property("text").toString(), QString());

    // The language changes at once, the connection state included.
    QVERIFY(showing(QStringLiteral("在线")));
    QVERIFY(click(QStringLiteral("设置")));
    QTRY_VERIFY(showing(QStringLiteral("语言")));
    QVERIFY(click(QStringLiteral("语言")));
    QTRY_VERIFY(showing(QStringLiteral("English")));
    QVERIFY(click(QStringLiteral("English")));
    QVERIFY(click(QStringLiteral("保存")) || click(QStringLiteral("Save")));
    QTRY_VERIFY(showing(QStringLiteral("Online")));
    QVERIFY(!showing(QStringLiteral("在线")));
    QVERIFY(showing(QStringLiteral("Contacts")));
    QVERIFY(!showing(QStringLiteral("联系人")));
    QVERIFY(click(QStringLiteral("Close")));

    // Switching user: the login page, the name kept, no password.
    QObject* menuButton = m_window->findChild<QObject*>(QStringLiteral("menuButton"));
    QVERIFY(menuButton);
    clickItem(qobject_cast<QQuickItem*>(menuButton));
    QTRY_VERIFY(showing(QStringLiteral("Switch user")));
    QVERIFY(click(QStringLiteral("Switch user")));
    QTRY_COMPARE(feature("account")->property("state").toString(), QStringLiteral("out"));
    QObject* password = m_window->findChild<QObject*>(QStringLiteral("password"));
    QTRY_VERIFY(password->property("visible").toBool());
    QCOMPARE(password->property("text").toString(), QString());
    QCOMPARE(m_window->findChild<QObject*>(QStringLiteral("userName"))->property("text").toString(),
             QStringLiteral("alice"));
    m_window = nullptr;
}

// Ctrl+V in the composer sends what the clipboard holds as the picture and file buttons do: a picture is
// written to the cache first and reaches the peer as that picture, a copied file as a file; text stays text.
// Files dropped on the conversation go the same way.
void TestEndToEnd::pastedAndDroppedFilesReachThePeer() {
    ProsodyFixture prosody;
    QVERIFY(startServers(prosody));
    AliceAndBob both;
    startAliceAndBob(both);
    if (QTest::currentTestFailed()) {
        return;
    }
    ProgramRunner* bob = both.bob.get();
    QObject* input = openContact(QStringLiteral("bob"));
    QVERIFY(input);

    // Two colours, so that a picture turned or cut shows.
    QImage picture(90, 60, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 90));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            picture.setPixel(x, y, qRgb(20, 90, 220));
        }
    }
    QGuiApplication::clipboard()->setImage(picture);
    QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*bob, QStringLiteral("picture-saved")).isNull(), 30000);
    QCOMPARE(QImage(reported(*bob, QStringLiteral("picture-saved"))).convertToFormat(QImage::Format_RGB32),
             picture);
    QStringList cached;
    QDirIterator cache(testenv::dataFolder() + QStringLiteral("/Cache/img"),
                       {QStringLiteral("clipboard_*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (cache.hasNext()) {
        cached << cache.next();
    }
    QCOMPARE(cached.size(), 1);
    QCOMPARE(QImage(cached.first()).convertToFormat(QImage::Format_RGB32), picture);
    QCOMPARE(input->property("text").toString(), QString());

    const QString notes = testenv::home() + QStringLiteral("/notes.txt");
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("meeting notes\n") > 0);
    file.close();
    auto* copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile(notes)});
    QGuiApplication::clipboard()->setMimeData(copied);
    QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(printed(*bob, QStringLiteral("E2E file notes.txt")), 30000);
    QCOMPARE(input->property("text").toString(), QString());

    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(input->property("text").toString(), QStringLiteral("plain words"));

    const QString dropped = testenv::home() + QStringLiteral("/dropped.txt");
    QFile droppedFile(dropped);
    QVERIFY(droppedFile.open(QIODevice::WriteOnly) && droppedFile.write("dropped\n") > 0);
    droppedFile.close();
    auto* list = m_window->findChild<QQuickItem*>(QStringLiteral("messageList"));
    QVERIFY(list);
    const QPoint over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dropped), QUrl(QStringLiteral("https://example.org/not-a-file"))});
    QDragEnterEvent enter(over, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &enter);
    QDragMoveEvent move(over, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &move);
    QDropEvent drop(over, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_VERIFY_WITH_TIMEOUT(printed(*bob, QStringLiteral("E2E file dropped.txt")), 30000);
    QVERIFY(!printed(*bob, QStringLiteral("E2E file not-a-file")));
    m_window = nullptr;
}

BRIMLO_TEST_MAIN(TestEndToEnd)
// A message to a reader whose window is not on the conversation shows a desktop notice on the session
// bus; its click opens the conversation. The writer's presence shows at the reader while it is there.
void TestEndToEnd::noticeOpensItsConversationAndPeerPresenceShows() {
    ProsodyFixture prosody;
    QVERIFY(startServers(prosody, {QStringLiteral("alice"), QStringLiteral("bob")}));
    NotificationBus notices;
    QVERIFY2(notices.start(), qPrintable(notices.lastError()));
    auto reader = client(QStringLiteral("bob"), QStringLiteral("bob-secret"), QStringLiteral("reader"),
                         QStringLiteral("1"), QString(), QStringLiteral("notices.qml"));
    auto writer = client(QStringLiteral("alice"), QStringLiteral("alice-secret"), QStringLiteral("writer"),
                         QStringLiteral("2"), QString(), QStringLiteral("notices.qml"));
    QVERIFY(reader && writer);
    reader->addEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + notices.address());
    writer->addEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"));
    Stopper stopper{{reader.get(), writer.get()}};
    QVERIFY(reader->start());
    QTRY_VERIFY_WITH_TIMEOUT(!reported(*reader, QStringLiteral("online")).isNull(), 30000);
    QVERIFY(writer->start());

    QTRY_VERIFY_WITH_TIMEOUT(!notices.notices.isEmpty(), 60000);
    const NotificationBus::Notice notice = notices.notices.first();
    QCOMPARE(notice.appName, QStringLiteral("Brimlo"));
    QCOMPARE(notice.summary, QStringLiteral("alice"));
    QCOMPARE(notice.body, m_text.simplified().toHtmlEscaped());
    notices.click(notice.id);
    QTRY_COMPARE_WITH_TIMEOUT(reported(*reader, QStringLiteral("opened")), QStringLiteral("1"), 30000);

    QTRY_VERIFY_WITH_TIMEOUT(printed(*reader, QStringLiteral("E2E presence 2pq1 online")), 30000);
    writer->stop();
    QTRY_VERIFY_WITH_TIMEOUT(printed(*reader, QStringLiteral("E2E presence 2pq1 offline")), 30000);
}

#include "tst_endtoend.moc"
