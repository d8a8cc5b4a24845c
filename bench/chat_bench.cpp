// One-to-one and room messages through a local prosody: the client (two processes of this program, each
// with LoginServer, SingleChat or the room objects, the log sink and the message tones as delivered)
// against a baseline of plain gloox clients putting the same stanzas on the wire through the same server:
// the client's payloads, a thread element per one-to-one message (a session per message), and in rooms a
// room-information request after a message received, at most one a second per room, as the client asks.
//   chat_bench single|group [client-first]
//     prints "<kind> <p50 µs> <p99 µs> <burst msgs/s> <received> <duplicates> <server CPU %>" for the
//     client, then the same six for the baseline, on one line. The server's CPU is its share of one core
//     during the burst. The baseline runs first unless client-first is given.
// Each run: 300 messages 5 ms apart, 20 ms in rooms (latency), then a burst of 10 000 (rate, loss,
// duplicates). Rooms have 20 members: sender, receiver and 18 plain clients. A room message costs the server
// twenty deliveries (and at most once a second two room-information answers): at 5 ms apart it works at its
// limit, and the latencies measured its queue instead of the clients. Arrival is stamped when the body
// reaches the receiving code (the front end's slot for the client), before anything is parsed.
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "app/logsink.h"
#include "bench/plainxmpp.h"
#include "chat/chatpayload.h"
#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "im/loginserver.h"
#include "local/fileio.h"
#include "support/prosodyfixture.h"

namespace {

constexpr int latencyMessages = 300;
constexpr int burstMessages = 10000;
constexpr int roomPeers = 18;
const QString organisation = QStringLiteral("7");
const QString roomHost = QStringLiteral("conference.127.0.0.1");

qint64 monotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QString passwordOf(const QString& account) {
    return QStringLiteral("Pw-") + account;
}

// The marker each message carries as its text: phase, sequence number, send time (monotonic, shared by
// processes).
QString marker(char phase, int sequence) {
    return QStringLiteral("#%1%2:%3#").arg(QLatin1Char(phase)).arg(sequence).arg(monotonicNs());
}

// CPU time of a process so far, in clock ticks; 0 when unreadable.
qint64 cpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    // utime and stime are fields 14 and 15; the name in parentheses may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : 0;
}

// What the receiving side saw.
class Tally {
public:
    explicit Tally(qint64 serverPid) : m_serverPid(serverPid) {}

    // body: as the receiving code got it; now: its arrival, stamped before anything else.
    void add(const QString& body, qint64 now) {
        static const QRegularExpression pattern(QStringLiteral("#([LB])(\\d+):(\\d+)#"));
        const QRegularExpressionMatch match = pattern.match(body);
        if (!match.hasMatch()) {
            return;
        }
        const int sequence = match.captured(2).toInt();
        const qint64 sentAt = match.captured(3).toLongLong();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (match.captured(1) == QLatin1String("L")) {
            m_latencyNs.push_back(now - sentAt);
            return;
        }
        if (sequence < 0 || sequence >= burstMessages) {
            return;
        }
        if (m_seen[size_t(sequence)]) {
            ++m_duplicates;
            return;
        }
        m_seen[size_t(sequence)] = true;
        if (sequence == 0) {
            m_burstStartNs = sentAt;
        }
        if (m_received == 0) {
            m_serverTicksAtStart = cpuTicks(m_serverPid);
            m_firstArrivalNs = now;
        }
        ++m_received;
        m_lastArrivalNs = now;
        if (m_received == burstMessages) {
            m_serverTicksAtEnd = cpuTicks(m_serverPid);
        }
    }
    bool complete() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received == burstMessages;
    }
    // "<p50 µs> <p99 µs> <msgs/s> <received> <duplicates> <server CPU %>"
    QString summary() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<qint64> sorted = m_latencyNs;
        std::sort(sorted.begin(), sorted.end());
        auto percentile = [&](double p) {
            return sorted.empty() ? 0.0
                                  : sorted[std::min(sorted.size() - 1, size_t(p * sorted.size()))] / 1e3;
        };
        const double seconds = (m_lastArrivalNs - m_burstStartNs) / 1e9;
        const double rate = m_received > 0 && m_burstStartNs > 0 && seconds > 0 ? m_received / seconds : 0;
        const double busySeconds = (m_lastArrivalNs - m_firstArrivalNs) / 1e9;
        const double serverCpu = busySeconds > 0 ? 100.0 * (m_serverTicksAtEnd - m_serverTicksAtStart) /
                                                       sysconf(_SC_CLK_TCK) / busySeconds
                                                 : 0;
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(percentile(0.5), 0, 'f', 0)
            .arg(percentile(0.99), 0, 'f', 0)
            .arg(rate, 0, 'f', 0)
            .arg(m_received)
            .arg(m_duplicates)
            .arg(serverCpu, 0, 'f', 0);
    }

private:
    const qint64 m_serverPid;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_latencyNs;
    std::vector<bool> m_seen = std::vector<bool>(burstMessages);
    int m_received = 0;
    int m_duplicates = 0;
    qint64 m_burstStartNs = 0;
    qint64 m_lastArrivalNs = 0;
    qint64 m_firstArrivalNs = 0;
    qint64 m_serverTicksAtStart = 0;
    qint64 m_serverTicksAtEnd = 0;
};

const QString senderName = QStringLiteral("bench");
const QString groupName = QStringLiteral("bench room");

// Calls send(text, uuid) for every message; the uuids count up from 1, as the front end's would differ.
void sendAll(bool group, const std::function<void(const QString&, const QString&)>& send) {
    int sequence = 0;
    for (int i = 0; i < latencyMessages; ++i) {
        send(marker('L', i), QString::number(++sequence));
        QThread::msleep(group ? 20 : 5);
    }
    for (int i = 0; i < burstMessages; ++i) {
        send(marker('B', i), QString::number(++sequence));
    }
}

// Runs the event loop (as the front end does, so queued deliveries are taken at once) until done() or
// the time-out.
void waitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) {
        return;
    }
    QEventLoop loop;
    QTimer check;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    check.start(10);
    loop.exec();
}

// --- one side of the client, in a process of its own ---------------------------------------------------

int runClientSide(const QStringList& arguments) {
    // client send|recv single|group <user id> <port> <target jid> <server pid>
    const bool sender = arguments.value(2) == QLatin1String("send");
    const bool group = arguments.value(3) == QLatin1String("group");
    const QString userId = arguments.value(4);
    const QString port = arguments.value(5);
    const QString target = arguments.value(6);
    const qint64 serverPid = arguments.value(7).toLongLong();

    FileIo().IsIniPath();
    qInstallMessageHandler(outputMessage);

    LoginServer* login = LoginServer::getInstance();
    bool connected = false;
    QObject::connect(login, &LoginServer::clientConnected, login, [&](gloox::Client*) { connected = true; });
    login->loginSeverfunction(userId, passwordOf(organisation + QStringLiteral("pq") + userId),
                              QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), port, organisation);
    waitUntil([&] { return connected; }, 15000);
    if (!connected) {
        fprintf(stderr, "client %s: no login\n", qPrintable(userId));
        return 1;
    }
    if (group) {
        TalkRoomIntface::_sgetInstance()->_bAddGroudRoom(target, QString());
        waitUntil([] { return false; }, 1500);
    }

    if (sender) {
        sendAll(group, [&](const QString& text, const QString& uuid) {
            if (group) {
                TalkRoomIntface::_sgetInstance()->sendGroudRoomMsg(0, text, target, senderName, groupName,
                                                                   uuid);
            } else {
                SingleChat::getInstance()->sendMsg(0, text, target, uuid, false, senderName);
            }
        });
        // Sends may still be queued for the receive thread: stay until the orchestrator ends this process.
        waitUntil([] { return false; }, 300000);
        return 0;
    }

    Tally tally(serverPid);
    QObject::connect(SingleChat::getInstance(), &SingleChat::getSingleMsg, login,
                     [&](const QString& body, int) { tally.add(body, monotonicNs()); });
    QObject::connect(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg, login,
                     [&](const QString& first, const QString& second) {
                         const qint64 now = monotonicNs();
                         tally.add(first.startsWith(QLatin1Char('{')) ? first : second, now);
                     });
    printf("ready\n");
    fflush(stdout);
    waitUntil([&] { return tally.complete(); }, 120000);
    printf("result %s\n", qPrintable(tally.summary()));
    fflush(stdout);
    return 0;
}

// --- the orchestrator ---------------------------------------------------------------------------------

class ClientProcess {
public:
    // Without output wanted, standard output is discarded: the room handlers print there from the
    // receive thread, and a pipe nobody reads would block it.
    ClientProcess(const QStringList& arguments, bool wantOutput) {
        QDir(m_home.path()).mkpath(QStringLiteral("Documents/brimlo_zelk"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!wantOutput) {
            m_process.setStandardOutputFile(QProcess::nullDevice());
        }
        m_process.start(QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("client")} + arguments);
    }
    ~ClientProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The first line starting with prefix, or empty after the time-out.
    QString waitForLine(const QString& prefix, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix)) {
                    return line;
                }
            }
            if (m_process.state() == QProcess::NotRunning) {
                return QString();
            }
            m_process.waitForReadyRead(100);
        }
        return QString();
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

QString measureClient(bool group, const ProsodyFixture& prosody, const QString& target) {
    const QString kind = group ? QStringLiteral("group") : QStringLiteral("single");
    const QString port = QString::number(prosody.port());
    const QString serverPid = QString::number(prosody.pid());
    ClientProcess receiver({QStringLiteral("recv"), kind, QStringLiteral("2"), port, target, serverPid},
                           true);
    if (receiver.waitForLine(QStringLiteral("ready"), 30000).isEmpty()) {
        return QString();
    }
    const QString sendTarget = group ? target : organisation + QStringLiteral("pq2@127.0.0.1");
    ClientProcess sender({QStringLiteral("send"), kind, QStringLiteral("1"), port, sendTarget, serverPid},
                         false);
    return receiver.waitForLine(QStringLiteral("result"), 180000).mid(7);
}

QString measureBaseline(bool group, ProsodyFixture& prosody, const QString& room) {
    std::vector<std::unique_ptr<PlainXmpp>> peers;
    const int count = group ? roomPeers + 2 : 2;
    for (int i = 0; i < count; ++i) {
        const QString account = QStringLiteral("m%1").arg(i);
        peers.push_back(
            std::make_unique<PlainXmpp>(account, passwordOf(account), prosody.domain(), prosody.port()));
        if (!peers.back()->connectAndWait() || (group && !peers.back()->joinRoom(room))) {
            return QString();
        }
    }
    if (group) {
        // Sender and receiver stand for the two clients, which ask for every message they receive.
        peers[0]->askRoomInfoPerMessage();
        peers[1]->askRoomInfoPerMessage();
    }
    Tally tally(prosody.pid());
    peers[1]->onBody = [&](const std::string& body) {
        const qint64 now = monotonicNs();
        tally.add(QString::fromStdString(body), now);
    };
    const QString to = peers[1]->bareJid();
    sendAll(group, [&](const QString& text, const QString& uuid) {
        const quint32 sendTime = chatpayload::currentSendTime();
        if (group) {
            peers[0]->sendToRoom(
                chatpayload::groupBody(0, text, senderName, uuid, groupName, sendTime).toStdString());
        } else {
            peers[0]->sendChat(
                to, chatpayload::singleChatBody(0, text, senderName, uuid, sendTime).toStdString());
        }
    });
    QDeadlineTimer deadline(120000);
    while (!tally.complete() && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    return tally.summary();
}

int runOrchestrator(bool group, bool clientFirst) {
    ProsodyFixture prosody;
    if (!prosody.start()) {
        fprintf(stderr, "prosody: %s\n", qPrintable(prosody.lastError()));
        return 1;
    }
    prosody.applyToEnvironment();
    QStringList accounts{organisation + QStringLiteral("pq1"), organisation + QStringLiteral("pq2")};
    for (int i = 0; i < roomPeers + 2; ++i) {
        accounts << QStringLiteral("m%1").arg(i);
    }
    for (const QString& account : accounts) {
        if (!prosody.createAccount(account, passwordOf(account))) {
            fprintf(stderr, "cannot create %s\n", qPrintable(account));
            return 1;
        }
    }

    QString baseline;
    if (!clientFirst) {
        baseline = measureBaseline(group, prosody, QStringLiteral("baseroom@") + roomHost);
    }
    QString client;
    {
        // The client's room: the 18 plain members are in before the two clients join.
        std::vector<std::unique_ptr<PlainXmpp>> members;
        const QString room = QStringLiteral("benchroom@") + roomHost;
        if (group) {
            for (int i = 2; i < roomPeers + 2; ++i) {
                const QString account = QStringLiteral("m%1").arg(i);
                members.push_back(std::make_unique<PlainXmpp>(account, passwordOf(account), prosody.domain(),
                                                              prosody.port()));
                if (!members.back()->connectAndWait() || !members.back()->joinRoom(room)) {
                    return 1;
                }
            }
        }
        client = measureClient(group, prosody, room);
    }
    if (clientFirst) {
        baseline = measureBaseline(group, prosody, QStringLiteral("baseroom@") + roomHost);
    }
    if (client.isEmpty() || baseline.isEmpty()) {
        fprintf(stderr, "no result (client '%s', baseline '%s')\n", qPrintable(client), qPrintable(baseline));
        return 1;
    }
    printf("%s %s %s\n", group ? "group" : "single", qPrintable(client), qPrintable(baseline));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QLatin1String("client")) {
        return runClientSide(arguments);
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return runOrchestrator(arguments.value(1) == QLatin1String("group"),
                           arguments.value(2) == QLatin1String("client-first"));
}
