/*
 * Drives the one shared LoginServer through logins, relogins and logouts against a local server,
 * and compares the signals it sends, its log lines and the state of its client. The tests share
 * the server object, the signal recorder and the log capture: init empties both records before a
 * test, and cleanup logs out and waits for the client's threads. Results arrive later from other
 * threads, so a test starts an action, waits for its report and only then compares whole lists.
 */
#include <gloox/client.h>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include "im/loginserver.h"
#include "local/fileio.h"
#include "support/imclientfixture.h"
#include "support/logcapture.h"
#include "support/prosodyfixture.h"
#include "support/tcpproxy.h"
#include "support/testenvironment.h"

namespace {

const QString password57 = QStringLiteral("Pw-57-secret");
const QString passwordAbc = QStringLiteral("Pw-abc-secret");

// Reads the stored number through the same settings file that the login uses, so a test can
// compare it before and after a login.
QString loginNumberSetting() {
    return FileIo().readIniFile(QStringLiteral("IMLogin"), QStringLiteral("IMLoginNumber"));
}

// The log line that tells a requested disconnect from a failure; the signal text is the same for
// both.
QString userRequestedText() {
    return QStringLiteral("LoginServer::onResourceBindError 用户(或更高级别的协议)请求断开连接\n");
}

}  // namespace

class TestLoginServer : public QObject {
    Q_OBJECT
    LoginServer* server = LoginServer::getInstance();
    // Declared before the client fixture, so it is destroyed after it.
    ProsodyFixture prosody;
    ImClientFixture im;  // logs in as its own users here, but ends the run logged out
    std::unique_ptr<LogCapture> capture;
    // Valid only after initTestCase has made the capture.
    LogCapture& log() { return *capture; }
    ImSignals* seen = nullptr;

    // Only starts the login. The outcome arrives later in the recorded signals, so callers wait
    // for it.
    void login(const QString& user, const QString& password, quint16 port) {
        server->loginSeverfunction(user, password, QStringLiteral("im.example"), prosody.domain(),
                                   QString::number(port), QStringLiteral("2"));
    }
    // Looks at everything recorded since the last clear, so an earlier report of the same text
    // satisfies it at once. To wait for a second one, clear the record first or count the entries.
    bool waitForReason(const QString& reason, int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return seen->reasons.contains(reason); }, timeoutMs);
    }
    // Afterwards no thread of the client runs and every signal it sent has arrived.
    void logoutAndWait() {
        // The pointer is taken before the logout and read after it, so the client object has to
        // outlive its own disconnect.
        gloox::Client* client = server->getPLoginClient();
        // Only a client that is not yet disconnected owes a report. After a failed login or an
        // earlier logout there is nothing left to report, and asking for one would fail the test.
        const bool reportFollows = client && client->state() != gloox::StateDisconnected;
        // Counted before the logout, because the test itself may already have recorded such
        // reports.
        const int reports = seen->reasons.count(failedText());
        QVERIFY(im.logOut());
        if (client) {
            QCOMPARE(client->state(), gloox::StateDisconnected);
        }
        if (reportFollows) {
            QVERIFY(seen->reasons.count(failedText()) > reports);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(prosody.createAccount(QStringLiteral("2pq57"), password57));
        QVERIFY(prosody.createAccount(QStringLiteral("2pqabc"), passwordAbc));
        seen = new ImSignals(server);
        capture = std::make_unique<LogCapture>();
        // Nothing has logged in yet.
        QCOMPARE(server->getPLoginClient(), nullptr);
    }
    void init() {
        seen->clear();
        log().clear();
        // A test may change the process environment, as failedLogins does with the CA file, so the
        // main server's settings are applied again before each one.
        prosody.applyToEnvironment();
    }
    // The logout comes first, so that the lines written while disconnecting are searched for the
    // passwords too.
    void cleanup() {
        logoutAndWait();
        for (const QString& line : log().lines()) {
            for (const QString& secret : {password57, passwordAbc}) {
                QVERIFY2(!line.contains(secret), qPrintable(line));
            }
        }
    }

    void emptyServerIpDoesNothing() {
        // Compared with the pointer from before the call rather than with null, so the test does
        // not depend on running before the first login.
        gloox::Client* const before = server->getPLoginClient();
        const QString number = loginNumberSetting();
        server->loginSeverfunction(QStringLiteral("57"), password57, QStringLiteral("im.example"), QString(),
                                   QString::number(prosody.port()), QStringLiteral("2"));
        // No client was made and no thread started that could report later.
        QCOMPARE(server->getPLoginClient(), before);
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QVERIFY(seen->reasons.isEmpty());
        // Even a log line about the refused call would fail here.
        QVERIFY2(log().lines().isEmpty(), qPrintable(log().lines().join(QLatin1Char('|'))));
        QCOMPARE(loginNumberSetting(), number);
    }

    // With an empty stored number the login has to make eight digits, store them and use them in
    // the resource. User 57 with the last argument 2 becomes 2pq57, and a number 12345678 would
    // give the resource PC12345678.
    void firstLoginMakesLoginNumberAndJid() {
        // No number stored yet, as on the first login of an installation.
        FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("IMLoginNumber"), QString());
        login(QStringLiteral("57"), password57, prosody.port());
        QVERIFY(waitForReason(connectedText()));
        const QString number = loginNumberSetting();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(number).hasMatch(),
                 qPrintable(number));

        const gloox::JID jid = server->getJid();
        QCOMPARE(QString::fromStdString(jid.username()), QStringLiteral("2pq57"));
        QCOMPARE(QString::fromStdString(jid.server()), QStringLiteral("127.0.0.1"));
        QCOMPARE(QString::fromStdString(jid.resource()), QStringLiteral("PC") + number);
        // The JID kept by the server object must be the one the client really uses, resource
        // included.
        QCOMPARE(server->getPLoginClient()->jid().full(), jid.full());

        QTRY_COMPARE(seen->loginTimes.size(), 1);
        QCOMPARE(seen->loginTimes.first().second, 57);
        const QDateTime loginTime =
            QDateTime::fromString(seen->loginTimes.first().first, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(loginTime.isValid());
        // The time is sent as text in whole seconds, so it is compared with the clock within a
        // margin, in both directions.
        QVERIFY(qAbs(loginTime.secsTo(QDateTime::currentDateTime())) < 30);
        QVERIFY(log().contains(QStringLiteral("LoginServer::onStreamEvent: 登录阶段完成.")));
        QVERIFY(log().contains(QStringLiteral("openfire登录成功 57")));
    }

    // The number has to be handled as text: read as an integer, 00412345 would come back as 412345
    // and change the resource.
    void storedLoginNumberIsReused() {
        // A number from an earlier run of the program, leading zeros included.
        FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("IMLoginNumber"),
                              QStringLiteral("00412345"));
        login(QStringLiteral("57"), password57, prosody.port());
        QVERIFY(waitForReason(connectedText()));
        QCOMPARE(QString::fromStdString(server->getJid().resource()), QStringLiteral("PC00412345"));
        server->reloginSever();
        // The record is not cleared after the first login, so the relogin shows as the second
        // success report.
        QTRY_COMPARE_WITH_TIMEOUT(seen->reasons.count(connectedText()), 2, 10000);
        QCOMPARE(QString::fromStdString(server->getJid().resource()), QStringLiteral("PC00412345"));
        QCOMPARE(loginNumberSetting(), QStringLiteral("00412345"));
    }

    // The login time signal carries the user id as an integer, and abc becomes 0 there. The
    // account name still uses the text, as 2pqabc.
    void nonNumericUserIdIsZero() {
        login(QStringLiteral("abc"), passwordAbc, prosody.port());
        QVERIFY(waitForReason(connectedText()));
        QTRY_COMPARE(seen->loginTimes.size(), 1);
        QCOMPARE(seen->loginTimes.first().second, 0);
        QCOMPARE(QString::fromStdString(server->getJid().username()), QStringLiteral("2pqabc"));
    }

    void logoutReportsUserDisconnect() {
        login(QStringLiteral("57"), password57, prosody.port());
        QVERIFY(waitForReason(connectedText()));
        gloox::Client* client = server->getPLoginClient();
        server->logoutServer();
        QVERIFY(waitForReason(failedText()));
        QTRY_VERIFY(log().contains(userRequestedText()));
        // A logout disconnects the client but keeps it as the current one, so its state can still
        // be asked for afterwards.
        QCOMPARE(server->getPLoginClient(), client);
        QVERIFY(ImClientFixture::waitUntilIdle());
        QCOMPARE(client->state(), gloox::StateDisconnected);
        // The whole list is compared, so a doubled report fails as well as a missing one.
        QCOMPARE(seen->reasons, QStringList{connectedText()} << failedText());
    }

    // The logout comes on the receive thread while the connection is being reported as up, before the
    // connection counts as logged in: it must stay logged out, with no heartbeat and so no relogin.
    void logoutAsTheLoginCompletesStaysLoggedOut() {
        // A direct connection runs the lambda on the thread that sends the signal, so the logout
        // happens inside the success report. A queued one would run it later on the test's thread
        // and miss that moment.
        QMetaObject::Connection logout = connect(
            server, &LoginServer::sigGetConReason, server,
            [this](const QString& reason) {
                if (reason == connectedText()) {
                    server->logoutServer();
                }
            },
            Qt::DirectConnection);
        login(QStringLiteral("57"), password57, prosody.port());
        // The result is kept and checked only after the disconnect. A failing QVERIFY returns from
        // the test, and the lambda would then stay connected and log out every later login.
        const bool reported = waitForReason(failedText());
        disconnect(logout);
        QVERIFY(reported);
        // A heartbeat would run until the next logout: the client's threads end without one.
        QVERIFY(ImClientFixture::waitUntilIdle());
        QCOMPARE(server->getPLoginClient()->state(), gloox::StateDisconnected);
        QVERIFY(seen->heartBeats.isEmpty());
        QCOMPARE(seen->reasons, QStringList{connectedText()} << failedText());
    }

    // Each row fails at a different point or for a different cause, yet all must give the same
    // single signal; the log text tells the causes apart. A wrong password and an unknown account
    // share one text.
    void failedLogins_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("deadPort");
        QTest::addColumn<QString>("caFile");  // "server" for the server's own CA
        QTest::addColumn<QString>("reasonText");
        const QString server = QStringLiteral("server");
        QTest::newRow("wrong password")
            << "57"
            << "wrong" << false << server
            << "LoginServer::onResourceBindError 身份验证失败\n用户名/密码错误或帐户不存在\n";
        QTest::newRow("unknown account")
            << "58" << password57 << false << server
            << "LoginServer::onResourceBindError 身份验证失败\n用户名/密码错误或帐户不存在\n";
        QTest::newRow("connection refused")
            << "57" << password57 << true << server
            << "LoginServer::onResourceBindError 服务器拒绝了连接(套接字级别)\n";
        QTest::newRow("no CA configured")
            << "57" << password57 << false << QString()
            << "LoginServer::onResourceBindError 无法验证服务器的证书或TLS握手没有成功完成\n";
        QTest::newRow("foreign CA")
            << "57" << password57 << false << "foreign"
            << "LoginServer::onResourceBindError 无法验证服务器的证书或TLS握手没有成功完成\n";
    }
    void failedLogins() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, deadPort);
        QFETCH(QString, caFile);
        QFETCH(QString, reasonText);
        ProsodyFixture foreign;
        // The value "server" matches neither branch and leaves the setting that init made.
        if (caFile.isEmpty()) {
            qputenv("BRIMLO_IM_CA_FILE", "");
        } else if (caFile == QLatin1String("foreign")) {
            QVERIFY2(foreign.start(), qPrintable(foreign.lastError()));
            // Only the CA file of this second server is needed, so it does not have to run during
            // the login.
            foreign.stop();
            qputenv("BRIMLO_IM_CA_FILE", QFile::encodeName(foreign.caFile()));
        }
        login(user, password, deadPort ? ProsodyFixture::freePort() : prosody.port());
        QVERIFY(waitForReason(failedText()));
        // The failed client's thread ends by itself.
        QVERIFY(ImClientFixture::waitUntilIdle());
        QVERIFY(log().contains(reasonText));
        // Exactly one failure and no success: a retry or a second report would make the list
        // longer.
        QCOMPARE(seen->reasons, QStringList{failedText()});
        QVERIFY(seen->loginTimes.isEmpty());
    }

    // The second login comes without a logout in between, so the first client has to be
    // disconnected by the login itself and reported like a requested logout.
    void secondLoginDisconnectsThePreviousClient() {
        login(QStringLiteral("57"), password57, prosody.port());
        QVERIFY(waitForReason(connectedText()));
        gloox::Client* first = server->getPLoginClient();
        login(QStringLiteral("57"), password57, prosody.port());
        QTRY_COMPARE_WITH_TIMEOUT(seen->reasons.count(connectedText()), 2, 10000);
        QTRY_VERIFY(seen->reasons.contains(failedText()));
        QTRY_VERIFY(log().contains(userRequestedText()));
        // The first client still exists at this point, as the next line reads its state, so
        // different addresses do mean different clients.
        QVERIFY(server->getPLoginClient() != first);
        QCOMPARE(first->state(), gloox::StateDisconnected);
        QCOMPARE(server->getPLoginClient()->state(), gloox::StateConnected);
    }

    void reloginReportsTheReplacedClientBeforeTheNewOne_data() {
        QTest::addColumn<bool>("viaLogin");
        QTest::newRow("relogin") << false;
        QTest::newRow("second login") << true;
    }
    // The two clients report from their own connections, so the order could come out right by
    // chance; five rounds make a mix-up more likely to show. Each round ends logged out, so the
    // next one starts with no live client to replace.
    void reloginReportsTheReplacedClientBeforeTheNewOne() {
        QFETCH(bool, viaLogin);
        for (int round = 0; round < 5; ++round) {
            login(QStringLiteral("57"), password57, prosody.port());
            QVERIFY(waitForReason(connectedText()));
            // Drops the first client's success report, so that the next wait can only be met by
            // its replacement.
            seen->clear();
            if (viaLogin) {
                login(QStringLiteral("57"), password57, prosody.port());
            } else {
                server->reloginSever();
            }
            QVERIFY(waitForReason(connectedText()));
            // Every report of both clients, up to the logout's own: the front end must have seen the
            // connection as up until then.
            QVERIFY(im.logOut());
            // In order: the replaced client goes down, the new one comes up, and the logout takes
            // it down. With the first two swapped, the front end would show a live connection as
            // lost.
            QCOMPARE(seen->reasons, QStringList({failedText(), connectedText(), failedText()}));
        }
    }

    void manyReloginsAndLogoutsInARow_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("answering server") << false;
        QTest::newRow("silent server") << true;
    }
    // Replaces clients faster than they can finish connecting, and must end with one that works.
    // In the silent row the proxy stops forwarding once the first login is up, so the later
    // attempts get no answer from the server.
    void manyReloginsAndLogoutsInARow() {
        QFETCH(bool, silent);
        TcpProxy proxy;
        QVERIFY(proxy.start(prosody.port()));
        login(QStringLiteral("57"), password57, proxy.port());
        QVERIFY(waitForReason(connectedText()));
        proxy.setForwarding(!silent);
        for (int i = 0; i < 15; ++i) {
            server->reloginSever();
            // Rounds 2, 5, 8, 11 and 14 log out right after the relogin, while that connection is
            // still being made.
            if (i % 3 == 2) {
                server->logoutServer();
            }
            // Even rounds wait 30 ms and odd ones do not, so the next relogin meets the client at
            // different stages.
            QTest::qWait(i % 2 ? 0 : 30);
        }
        proxy.setForwarding(true);
        // The last round ended with a logout, so this also shows that a relogin works from the
        // logged-out state.
        server->reloginSever();
        // The record already holds success reports from before, so the state is polled instead, on
        // whichever client is current at each look.
        QTRY_VERIFY_WITH_TIMEOUT(server->getPLoginClient()->state() == gloox::StateConnected, 10000);
        // Done here and not left to cleanup, because the proxy is local and must outlive the
        // connection through it.
        logoutAndWait();
    }

    // Events are passed as numbers, so that a row can also use one without a text. An empty text
    // means that only the general line is logged.
    void streamEventTexts_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("text");
        QTest::newRow("connecting") << 0 << "LoginServer::onStreamEvent: 客户端即将启动连接.";
        QTest::newRow("encryption") << 1 << "LoginServer::onStreamEvent: 客户端即将谈判加密.";
        QTest::newRow("resume failed")
            << 10 << "LoginServer::onStreamEvent: 尝试通过Stream Management恢复中止的会话失败,这并不重要.";
        QTest::newRow("session creation") << 11 << QString();
        QTest::newRow("roster") << 12 << "LoginServer::onStreamEvent: 客户即将登录登记簿.";
        QTest::newRow("finished") << 13 << "LoginServer::onStreamEvent: 登录阶段完成.";
        QTest::newRow("unknown") << 99 << QString();
    }
    void streamEventTexts() {
        QFETCH(int, event);
        QFETCH(QString, text);
        server->onStreamEvent(static_cast<gloox::StreamEvent>(event));
        // The general line comes first for every event: 13 gives two lines, 11 and 99 give one.
        QStringList expected{QStringLiteral("LoginServer onTLSConnect: %1").arg(event)};
        if (!text.isEmpty()) {
            expected << text;
        }
        QCOMPARE(log().lines(), expected);
        // Called on this thread: a report would have arrived at once.
        QVERIFY(seen->reasons.isEmpty());
    }

    // The failure line and the failure signal come with every code, even with 0, whose text says
    // that there was no error. Code 19 has no text and adds no second line.
    void disconnectTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("no error") << 0 << "LoginServer::onlResourceBindError 不是真正的错误\n一切都很好\n";
        QTest::newRow("stream closed") << 3 << "LoginServer::onResourceBindError 流已关闭(由服务器关闭)\n";
        QTest::newRow("tls not available")
            << 14
            << "LoginServer::onResourceBindError 服务器没有提供TLS，而它被设置为必需的，或者TLS没有编译\n";
        QTest::newRow("not connected") << 18 << "LoginServer::onResourceBindError 有没有有效的连接\n";
        QTest::newRow("other code") << 19 << QString();
    }
    void disconnectTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        server->onDisconnect(static_cast<gloox::ConnectionError>(code));
        QStringList expected{QStringLiteral("登录结果响应结果-登录失败\n")};
        if (!text.isEmpty()) {
            expected << text;
        }
        QCOMPARE(log().lines(), expected);
        // The record was empty at the start, so this one entry is the report of the direct call
        // above.
        QTRY_COMPARE(seen->reasons, QStringList{failedText()});
    }

    // A start while a program is running is dropped and not queued; once that program has
    // finished, the next start works again.
    void startExeRunsOneProgramAtATime() {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first"));
        const QString second = dir.filePath(QStringLiteral("second"));
        server->startExe(QStringLiteral("sleep"), QStringLiteral("0.5"));
        // The process is found as a child of the server object, which gives the test something to
        // watch without an accessor.
        QProcess* process = server->findChild<QProcess*>();
        QVERIFY(process);
        // The spy is set up while sleep still runs, so the end of the process cannot be missed.
        QSignalSpy finished(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        server->startExe(QStringLiteral("touch"), first);
        // The refused start must not change the running process's program either.
        QCOMPARE(process->program(), QStringLiteral("sleep"));
        QVERIFY(finished.wait(5000));
        QVERIFY(!QFile::exists(first));
        server->startExe(QStringLiteral("touch"), second);
        // The program runs on its own, so its file may appear a little after startExe returns.
        QTRY_VERIFY(QFile::exists(second));
    }
};

BRIMLO_TEST_MAIN(TestLoginServer)
#include "tst_loginserver.moc"
