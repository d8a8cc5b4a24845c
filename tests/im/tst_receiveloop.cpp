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
