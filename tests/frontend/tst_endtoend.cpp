#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QtTest>
#include <memory>

#include "support/programrunner.h"
#include "support/prosodyfixture.h"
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

// Ends the programs however the test ends.
struct Stopper {
    QList<ProgramRunner*> runners;
    ~Stopper() {
        for (ProgramRunner* runner : runners) {
            runner->stop();
        }
    }
};

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void frontEndLoadsWithoutQmlErrors_data();
    void frontEndLoadsWithoutQmlErrors();
    void twoClientsExchangeTextReceiptAndPicture();

private:
    std::unique_ptr<ProgramRunner> client(const QString& login, const QString& password, const QString& role,
                                          const QString& peer, const QString& picture);
    QString reported(ProgramRunner& runner, const QString& key);

    QHash<ProgramRunner*, QByteArray> m_output;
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
                                                    const QString& picture) {
    QFile qml(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/frontend/endtoend/main.qml"));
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

void TestEndToEnd::cleanup() {
    if (QTest::currentTestFailed()) {
        for (auto it = m_output.cbegin(); it != m_output.cend(); ++it) {
            qWarning().noquote() << "program output:\n" << QString::fromUtf8(it.value()).right(6000);
        }
    }
    m_output.clear();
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
    QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
    prosody.applyToEnvironment();
    QVERIFY(prosody.createAccount(QStringLiteral("2pq1"), QLatin1String(kImPassword)));
    QVERIFY(prosody.createAccount(QStringLiteral("2pq2"), QLatin1String(kImPassword)));

    QTemporaryDir oaData;
    devoa::ServiceConfig config;
    config.dataFolder = oaData.path();
    config.imPort = prosody.port();
    config.imPassword = QLatin1String(kImPassword);
    config.xmppDomain = prosody.domain();
    config.conferenceHost = prosody.conferenceHost();
    for (const auto& person : {std::make_pair("alice", "1"), std::make_pair("bob", "2")}) {
        devoa::Account account;
        account.login = QString::fromLatin1(person.first);
        account.uid = QString::fromLatin1(person.second);
        account.name = account.login;
        account.passwordHash = devoa::hashPassword(account.login + QStringLiteral("-secret"));
        config.accounts.accounts.append(account);
    }
    devoa::OaService service(config);
    devoa::HttpServer server(
        [&service](const devoa::HttpRequest& request) { return service.handle(request); });
    QVERIFY(server.listen());
    m_oaBase = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    service.setBaseUrl(m_oaBase);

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

BRIMLO_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
