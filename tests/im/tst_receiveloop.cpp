#include <gloox/client.h>
#include <gloox/connectiontcpbase.h>
#include <gloox/event.h>
#include <gloox/eventhandler.h>
#include <gloox/registration.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "im/loginserver.h"
#include "im/receiveloop.h"
#include "support/imclientfixture.h"
#include "support/prosodyfixture.h"
#include "support/testenvironment.h"

namespace {

const QString password = QStringLiteral("Pw-61-secret");

int socketOf(gloox::Client& client) {
    auto* tcp = dynamic_cast<gloox::ConnectionTCPBase*>(client.connectionImpl());
    return tcp ? tcp->socket() : -1;
}

int tcpOption(int socket, int option) {
    int value = -1;
    socklen_t size = sizeof value;
    if (getsockopt(socket, IPPROTO_TCP, option, &value, &size) != 0) {
        return -1;
    }
    return value;
}

// The socket options as seen at two moments: while the client handles what it has just read, and in the
// loop's next batch of work, after the read.
struct Observed {
    std::atomic<int> noDelayDuringRead{-1};
    std::atomic<int> corkDuringRead{-1};
    std::atomic<int> delayedAckBeforeRead{-1};
    std::atomic<int> quickAckAfterRead{-1};
    std::atomic<int> corkInBatch{-1};
    std::atomic<bool> done{false};

    // In a batch of the loop: delayed-ACK mode on (TCP_QUICKACK 0), then something the server answers.
    void beforeRequest(gloox::Client& client) {
        const int socket = socketOf(client);
        const int off = 0;
        setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &off, sizeof off);
        delayedAckBeforeRead = tcpOption(socket, TCP_QUICKACK);
    }
    // On the receive thread, inside the read of the answer.
    void answerRead(gloox::Client& client) {
        const int socket = socketOf(client);
        noDelayDuringRead = tcpOption(socket, TCP_NODELAY);
        corkDuringRead = tcpOption(socket, TCP_CORK);
        ReceiveLoop::current()->post([this](gloox::Client& current) {
            const int after = socketOf(current);
            quickAckAfterRead = tcpOption(after, TCP_QUICKACK);
            corkInBatch = tcpOption(after, TCP_CORK);
            done = true;
        });
    }
};

void verifyTuned(const Observed& seen) {
    QCOMPARE(seen.delayedAckBeforeRead.load(), 0);  // the kernel took the test's setting
    QCOMPARE(seen.noDelayDuringRead.load(), 1);
    QCOMPARE(seen.quickAckAfterRead.load(), 1);  // set again after the read
    QCOMPARE(seen.corkInBatch.load(), 1);
    QCOMPARE(seen.corkDuringRead.load(), 0);  // the batch that sent the request was uncorked
}

class PingAnswer : public gloox::EventHandler {
public:
    PingAnswer(Observed& seen, gloox::Client& client) : m_seen(seen), m_client(client) {}
    void handleEvent(const gloox::Event& event) override {
        if (event.eventType() == gloox::Event::PingPong) {
            m_seen.answerRead(m_client);
        }
    }

private:
    Observed& m_seen;
    gloox::Client& m_client;
};

// An unauthenticated connection as registration makes it, driven by the loop on the caller's thread.
class RegistrationProbe : public gloox::ConnectionListener, public gloox::RegistrationHandler {
public:
    RegistrationProbe(const QString& server, quint16 port) : m_client(server.toStdString()) {
        m_client.setPort(port);
        m_client.disableRoster();
        m_client.registerConnectionListener(this);
        m_registration = std::make_unique<gloox::Registration>(&m_client);
        m_registration->registerRegistrationHandler(this);
    }
    gloox::Client& client() { return m_client; }
    Observed seen;

    void onConnect() override {
        ReceiveLoop::current()->post([this](gloox::Client& client) {
            seen.beforeRequest(client);
            m_registration->fetchRegistrationFields();
        });
    }
    void handleRegistrationFields(const gloox::JID&, int, std::string) override {
        seen.answerRead(m_client);
        ReceiveLoop::current()->post([](gloox::Client& client) { client.disconnect(); });
    }
    void onDisconnect(gloox::ConnectionError) override {}
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }
    void handleAlreadyRegistered(const gloox::JID&) override {}
    void handleRegistrationResult(const gloox::JID&, gloox::RegistrationResult) override {}
    void handleDataForm(const gloox::JID&, const gloox::DataForm&) override {}
    void handleOOB(const gloox::JID&, const gloox::OOB&) override {}

private:
    gloox::Client m_client;
    std::unique_ptr<gloox::Registration> m_registration;
};

// An unauthenticated connection that only waits, driven by a loop on a thread of its own.
class QuietConnection : public gloox::ConnectionListener {
public:
    QuietConnection(const QString& server, quint16 port) : m_client(server.toStdString()), m_loop(&m_client) {
        m_client.setPort(port);
        m_client.disableRoster();
        m_client.registerConnectionListener(this);
        m_thread = std::thread([this] { m_loop.run(); });
    }
    ~QuietConnection() { end(); }
    void end() {
        m_loop.requestDisconnect();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    ReceiveLoop& loop() { return m_loop; }
    std::atomic<bool> connected{false};

    void onConnect() override { connected = true; }
    void onDisconnect(gloox::ConnectionError) override {}
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }

private:
    gloox::Client m_client;
    ReceiveLoop m_loop;
    std::thread m_thread;
};

// The work a loop has run, in order, with the thread each ran on.
class WorkLog {
public:
    std::function<void(gloox::Client&)> entry(int id) {
        return [this, id](gloox::Client&) {
            std::lock_guard<std::mutex> locker(m_lock);
            m_ids.push_back(id);
            m_threads.push_back(std::this_thread::get_id());
        };
    }
    std::vector<int> ids() const {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_ids;
    }
    std::thread::id threadOf(int id) const {
        std::lock_guard<std::mutex> locker(m_lock);
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (m_ids[i] == id) {
                return m_threads[i];
            }
        }
        return {};
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_ids;
    std::vector<std::thread::id> m_threads;
};

}  // namespace

// The receive loop's TCP settings: no Nagle, an immediate ACK after every read, corked batches of sends.
class TestReceiveLoop : public QObject {
    Q_OBJECT
    ProsodyFixture prosody;
    ImClientFixture im;  // logs in as its own users here, but ends the run logged out

private slots:
    void initTestCase() {
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(prosody.createAccount(QStringLiteral("2pq61"), password));
    }

    void loginConnections() {
        LoginServer* server = LoginServer::getInstance();
        ImSignals events(server);
        server->loginSeverfunction(QStringLiteral("61"), password, QStringLiteral("im.example"),
                                   prosody.domain(), QString::number(prosody.port()), QStringLiteral("2"));
        for (const QString& connection : {QStringLiteral("login"), QStringLiteral("relogin")}) {
            const int logins = connection == QLatin1String("login") ? 1 : 2;
            QTRY_COMPARE_WITH_TIMEOUT(events.reasons.count(connectedText()), logins, 10000);
            // Clear of the heartbeat's ping, which is sent once the connection is up.
            QTRY_COMPARE_WITH_TIMEOUT(events.heartBeats.size(), logins, 10000);
            gloox::Client* client = server->getPLoginClient();
            Observed seen;
            PingAnswer answer(seen, *client);
            const gloox::JID domain(prosody.domain().toStdString());
            QVERIFY(server->runOnClientThread(client, [&](gloox::Client& current) {
                seen.beforeRequest(current);
                current.xmppPing(domain, &answer);
            }));
            QTRY_VERIFY_WITH_TIMEOUT(seen.done, 10000);
            verifyTuned(seen);
            if (QTest::currentTestFailed()) {
                qWarning("%s connection", qPrintable(connection));
                return;
            }
            server->reloginSever();
        }
        server->logoutServer();
        QTRY_COMPARE_WITH_TIMEOUT(server->getPLoginClient()->state(), gloox::StateDisconnected, 5000);
    }

    // Work handed over with runNowOrPost runs at once on the caller's thread while the loop waits, and
    // never ahead of work posted before it.
    void workRunsAtOnceOrInOrder() {
        // What the loop's work touches outlives the connection, also when a check fails.
        WorkLog log;
        std::atomic<bool> release{false};
        std::atomic<bool> nestedRanInside{false};
        QuietConnection connection(prosody.domain(), prosody.port());
        // Let go of the blocking work below also when a check fails, so the loop can end.
        const std::unique_ptr<std::atomic<bool>, void (*)(std::atomic<bool>*)> releaseAtExit(
            &release, [](std::atomic<bool>* flag) { *flag = true; });
        ReceiveLoop& loop = connection.loop();
        QTRY_VERIFY_WITH_TIMEOUT(connection.connected, 10000);

        // Once the stream is quiet the loop is waiting: the work runs before the call returns.
        bool ranAtOnce = false;
        for (int attempt = 0; attempt < 50 && !ranAtOnce; ++attempt) {
            loop.runNowOrPost(log.entry(attempt));
            ranAtOnce = log.threadOf(attempt) == std::this_thread::get_id();
            QTRY_COMPARE_WITH_TIMEOUT(log.ids().size(), size_t(attempt + 1), 5000);
            QTest::qWait(20);
        }
        QVERIFY(ranAtOnce);

        // Behind posted work that has not run yet, it waits its turn on the loop's thread.
        const size_t before = log.ids().size();
        loop.post([&release, first = log.entry(100)](gloox::Client& client) {
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            first(client);
        });
        loop.runNowOrPost(log.entry(101));
        QCOMPARE(log.ids().size(), before);
        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(log.ids().size(), before + 2, 5000);
        QCOMPARE(log.ids()[before], 100);
        QCOMPARE(log.ids()[before + 1], 101);
        QVERIFY(log.threadOf(101) != std::this_thread::get_id());

        // On the loop's own thread, inside other work, it runs at once.
        loop.post([&](gloox::Client&) {
            loop.runNowOrPost(log.entry(200));
            nestedRanInside = log.threadOf(200) == std::this_thread::get_id();
        });
        QTRY_VERIFY_WITH_TIMEOUT(nestedRanInside, 5000);

        // After the loop has ended nothing runs.
        connection.end();
        const size_t atEnd = log.ids().size();
        loop.runNowOrPost(log.entry(300));
        QCOMPARE(log.ids().size(), atEnd);
    }

    void registrationConnection() {
        RegistrationProbe probe(prosody.domain(), prosody.port());
        ReceiveLoop loop(&probe.client());
        QVERIFY(loop.run(10000));
        QVERIFY(probe.seen.done);
        verifyTuned(probe.seen);
    }
};

BRIMLO_TEST_MAIN(TestReceiveLoop)
#include "tst_receiveloop.moc"
