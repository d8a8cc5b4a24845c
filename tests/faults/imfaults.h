#pragma once

// Shared pieces of the IM fault tests: the client under test is this process (organisation 7, user 1);
// a second copy of the client runs as a helper process (user 2).
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QtTest>

#include "im/loginserver.h"
#include "support/prosodyfixture.h"

namespace imfaults {

const QString organisation = QStringLiteral("7");
inline QString account(int user) {
    return organisation + QStringLiteral("pq") + QString::number(user);
}
inline QString passwordOf(int user) {
    return QStringLiteral("Pw-") + account(user);
}
inline QString bareJid(int user) {
    return account(user) + QStringLiteral("@127.0.0.1");
}

inline bool createAccounts(ProsodyFixture& prosody) {
    return prosody.createAccount(account(1), passwordOf(1)) &&
           prosody.createAccount(account(2), passwordOf(2));
}

// The second client, driven through its standard input and output.
class HelperClient {
public:
    HelperClient(quint16 port, const QString& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(IMCLIENT_HELPER),
                        {organisation, QStringLiteral("2"), passwordOf(2), QStringLiteral("127.0.0.1"),
                         QString::number(port)});
    }
    ~HelperClient() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }
    void command(const QString& line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(1000);
    }
    // Waits for the n-th line equal to text (counting from the start of the run).
    bool waitFor(const QString& text, int timeoutMs, int occurrence = 1) {
        QDeadlineTimer deadline(timeoutMs);
        while (m_lines.count(text) < occurrence && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Lines may already sit in the process buffer (read while events were processed elsewhere).
            m_process.waitForReadyRead(20);
            while (m_process.canReadLine()) {
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            }
        }
        return m_lines.count(text) >= occurrence;
    }
    QStringList lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

// Counts the clients LoginServer reports as connected.
class ConnectedCount : public QObject {
public:
    ConnectedCount() {
        connect(LoginServer::getInstance(), &LoginServer::clientConnected, this, [this] { ++count; });
    }
    bool waitFor(int n, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (count < n && !deadline.hasExpired()) {
            QTest::qWait(20);
        }
        return count >= n;
    }
    std::atomic<int> count{0};
};

inline void login(quint16 port) {
    LoginServer::getInstance()->loginSeverfunction(QStringLiteral("1"), passwordOf(1),
                                                   QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"),
                                                   QString::number(port), organisation);
}

}  // namespace imfaults
