/*
 * Drives registration through Register against a throwaway server and judges the outcome by
 * captured log lines, elapsed time and a later login. initTestCase puts the registration password
 * into the environment and the server's port into Register, and both stay set for the tests that
 * follow. The slots run in declaration order and the last one stops the shared server, so a test
 * that needs it has to come earlier. After each test, cleanup searches the captured log for the
 * registration password.
 */
#include <QTcpServer>
#include <QtTest>

#include "im/loginserver.h"
#include "im/register.h"
#include "support/imclientfixture.h"
#include "support/logcapture.h"
#include "support/prosodyfixture.h"
#include "support/testenvironment.h"

namespace {

const QString registrationPassword = QStringLiteral("Reg-pw-5f3a");
const QString conflictText = QStringLiteral("Register::(账号注册,账号),409.存在用户名\n");

}  // namespace

// Registration goes to one port whatever it is given (the XMPP default; here the test server's).
class TestRegister : public QObject {
    Q_OBJECT
    ProsodyFixture prosody;
    ImClientFixture im;  // logs in as its own users here, but ends the run logged out
    std::unique_ptr<LogCapture> capture;

    // The second argument is filler: newAccountCanLogIn afterwards logs in with the password from
    // the environment, which works only if that one was registered.
    void registerAccount(const QString& user, const QString& port) {
        Register::getInstance()->registerToServer(user, QStringLiteral("ignored"),
                                                  QStringLiteral("im.example"), prosody.domain(), port,
                                                  QStringLiteral("2"));
    }

private slots:
    void initTestCase() {
        qputenv("BRIMLO_IM_REGISTRATION_PASSWORD", registrationPassword.toUtf8());
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        Register::setServerPort(prosody.port());
        capture = std::make_unique<LogCapture>();
    }
    void init() { capture->clear(); }
    void cleanup() {
        for (const QString& line : capture->lines()) {
            QVERIFY2(!line.contains(registrationPassword), qPrintable(line));
        }
    }

    void emptyServerIpDoesNothing() {
        Register::getInstance()->registerToServer(QStringLiteral("57"), QString(), QString(), QString(),
                                                  QString(), QStringLiteral("2"));
        // init has just emptied the capture, so an empty list means this call logged nothing.
        QVERIFY(capture->lines().isEmpty());
    }

    void newAccountCanLogIn() {
        QElapsedTimer timer;
        timer.start();
        // The given port is only logged: the exchange still reaches the server on the registration port.
        registerAccount(QStringLiteral("57"), QStringLiteral("1234"));
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(capture->contains(QStringLiteral("openfire注册参数  127.0.0.1 57 im.example 1234 2")));
        QVERIFY(!capture->contains(conflictText));

        LoginServer* server = LoginServer::getInstance();
        ImSignals seen(server);
        server->loginSeverfunction(QStringLiteral("57"), registrationPassword, QStringLiteral("im.example"),
                                   prosody.domain(), QString::number(prosody.port()), QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(connectedText()), 10000);
        // User 57 with a last argument of 2 becomes the account 2pq57, the form the next test
        // creates beforehand to provoke its conflict.
        QCOMPARE(QString::fromStdString(server->getJid().username()), QStringLiteral("2pq57"));
        server->logoutServer();
        QTRY_VERIFY(seen.reasons.contains(failedText()));
    }

    void existingAccountLogsConflict() {
        QVERIFY(prosody.createAccount(QStringLiteral("2pq99"), QStringLiteral("other")));
        registerAccount(QStringLiteral("99"), QString::number(prosody.port()));
        QCOMPARE(capture->count(conflictText), 1);
    }

    void silentServerIsGivenUp() {
        prosody.stop();
        // Accepts connections (the kernel does) and never says a word.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Register::setServerPort(silent.serverPort());
        QElapsedTimer timer;
        timer.start();
        registerAccount(QStringLiteral("58"), QString::number(silent.serverPort()));
        // Returning more than half a second early would mean something other than the timeout
        // ended the attempt; the upper bound allows five seconds on top for the call to wind down.
        QVERIFY(timer.elapsed() >= Register::registrationTimeoutMs - 500);
        QVERIFY(timer.elapsed() < Register::registrationTimeoutMs + 5000);
    }
};

BRIMLO_TEST_MAIN(TestRegister)
#include "tst_register.moc"
