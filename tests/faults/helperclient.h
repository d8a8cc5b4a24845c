#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <functional>

#include "chat/talkroomintface.h"
#include "support/imclientfixture.h"

// A second copy of the client (user 2 of the fixture's organisation) in a process of its own, driven through
// its standard input and output (imclient_helper.cpp). Its heartbeat keeps the pace of this process's.
class HelperClient {
public:
    HelperClient(quint16 port, const QString& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            }
        });
        const QString account = ImClientFixture::accountOf(2);
        m_process.start(
            QStringLiteral(IMCLIENT_HELPER),
            {ImClientFixture::organisation(), QStringLiteral("2"), ImClientFixture::passwordOf(account),
             QStringLiteral("127.0.0.1"), QString::number(port),
             QString::number(LoginServer::getInstance()->heartBeatIntervalMs())});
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
        return QTest::qWaitFor([&] { return m_lines.count(text) >= occurrence; }, timeoutMs);
    }
    QStringList lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

// Room joins complete asynchronously: probes go through the room both ways until one of each side has come
// through. clientGot tells whether the client under test has received a room message with the given text.
inline bool syncRoom(HelperClient& helper, const QString& room, const QString& tag,
                     const std::function<bool(const QString&)>& clientGot) {
    const QString mine = tag + QStringLiteral("-probe-mine");
    const QString theirs = tag + QStringLiteral("-probe-theirs");
    QDeadlineTimer deadline(30000);
    bool mineArrived = false;
    bool theirsArrived = false;
    while (!(theirsArrived && mineArrived) && !deadline.hasExpired()) {
        helper.command(QStringLiteral("roommsg %1 %2").arg(room, theirs));
        TalkRoomIntface::_sgetInstance()->sendGroudRoomMsg(0, mine, room, QStringLiteral("me"),
                                                           QStringLiteral("room"), mine);
        mineArrived = mineArrived || helper.waitFor(QStringLiteral("room ") + mine, 500);
        theirsArrived = theirsArrived || QTest::qWaitFor([&] { return clientGot(theirs); }, 200);
    }
    return theirsArrived && mineArrived;
}
