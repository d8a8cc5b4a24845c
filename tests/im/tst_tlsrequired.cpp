// A server that offers no TLS (a stripped STARTTLS) gets neither a login's password nor a registration's
// account: the client refuses it and says so in the log.
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "im/loginserver.h"
#include "im/register.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"

namespace {

// Both tests look for this one text: a refused registration is expected to log the same line as a
// refused login.
const QString tlsRefusedText = QStringLiteral(
    "LoginServer::onResourceBindError 服务器没有提供TLS，而它被设置为必需的，或者TLS没有编译\n");

// An XMPP listener without TLS: it answers the stream header with features that offer plain SASL and
// in-band registration but no STARTTLS, answers a request for the registration fields, and records
// every byte it receives.
class PlainXmppServer : public QObject {
public:
    PlainXmppServer() : m_server(this) {
        // The slots use this object as context, so they run in whichever thread it lives in, and
        // the registration test can move the answering elsewhere. One signal may stand for several
        // waiting connections, hence the loop until none is left.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
    }
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }
    // Read without a lock, so a server living in another thread has to be brought back before its
    // results are looked at.
    QByteArray received() const { return m_received; }
    bool greeted() const { return m_greeted; }

private:
    // The stream header is searched for in everything received so far, so one split over two reads
    // is still found, and m_greeted keeps the greeting from being repeated.
    void answer(QTcpSocket* socket) {
        const QByteArray data = socket->readAll();
        m_received += data;
        if (!m_greeted && m_received.contains("<stream:stream")) {
            m_greeted = true;
            socket->write(
                "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='127.0.0.1' "
                "version='1.0'><stream:features><mechanisms "
                "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism></mechanisms>"
                "<register xmlns='http://jabber.org/features/iq-register'/></stream:features>");
        }
        // A client that went on without TLS would get its fields here and could then send the
        // account, which would show up in the recorded bytes.
        static const QRegularExpression fieldsRequest(
            QStringLiteral("<iq[^>]*type='get'[^>]*>\\s*<query xmlns='jabber:iq:register'"));
        static const QRegularExpression id(QStringLiteral("id='([^']*)'"));
        const QString text = QString::fromUtf8(data);
        if (fieldsRequest.match(text).hasMatch()) {
            // An XMPP reply carries the id of its request; with another one the client could not
            // match the two.
            const QString requestId = id.match(text).captured(1);
            socket->write(QStringLiteral("<iq type='result' id='%1' from='127.0.0.1'><query "
                                         "xmlns='jabber:iq:register'><username/><password/></query></iq>")
                              .arg(requestId)
                              .toUtf8());
        }
    }

    QTcpServer m_server;  // a child, so that it moves with this object
    QByteArray m_received;
    bool m_greeted = false;
};

}  // namespace

class TestTlsRequired : public QObject {
    Q_OBJECT
    std::unique_ptr<LogCapture> log;

private slots:
    void initTestCase() { log = std::make_unique<LogCapture>(); }
    void init() { log->clear(); }

    void loginGivesNoPasswordToAServerWithoutTls() {
        PlainXmppServer server;
        QVERIFY(server.listen());
        QStringList reasons;
        connect(LoginServer::getInstance(), &LoginServer::sigGetConReason, &server,
                [&](const QString& reason) { reasons << reason; });
        LoginServer::getInstance()->loginSeverfunction(
            QStringLiteral("57"), QStringLiteral("Secret-pw57"), QStringLiteral("127.0.0.1"),
            QStringLiteral("127.0.0.1"), QString::number(server.port()), QStringLiteral("2"));
        // The wait also runs the event loop that lets the listener on this thread answer.
        // Comparing the whole list means the failure is the one reason reported, with no success
        // before it.
        QTRY_COMPARE_WITH_TIMEOUT(reasons, QStringList{QStringLiteral("即时通讯服务连接失败")}, 10000);
        QVERIFY(server.greeted());
        QVERIFY(log->contains(tlsRefusedText));
        const QByteArray sent = server.received();
        QVERIFY2(!sent.contains("<auth"), sent.constData());
        QVERIFY(!sent.contains("Secret-pw57"));
        // SASL PLAIN sends NUL, account, NUL, password in Base64: 1 + 5 + 1 + 11 = 18 bytes, given
        // explicitly because of the embedded NULs. The literal is split since \02 would otherwise
        // be read as one octal escape.
        QVERIFY(!sent.contains(QByteArray("\0"
                                          "2pq57\0Secret-pw57",
                                          18)
                                   .toBase64()));
        LoginServer::getInstance()->logoutServer();
    }

    void registrationGivesNoAccountToAServerWithoutTls() {
        qputenv("BRIMLO_IM_REGISTRATION_PASSWORD", "Reg-pw-5f3a");
        PlainXmppServer server;
        QVERIFY(server.listen());
        Register::setServerPort(server.port());
        // The exchange runs on this thread, so the listener answers from another one.
        QThread serverThread;
        server.moveToThread(&serverThread);
        serverThread.start();
        Register::getInstance()->registerToServer(QStringLiteral("57"), QString(),
                                                  QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"),
                                                  QStringLiteral("5222"), QStringLiteral("2"));
        // An object can only be pushed to another thread from the one it lives in, so the move
        // back runs there and the blocking call waits for it. It has to come before quit, while
        // that thread's event loop still handles the call.
        QMetaObject::invokeMethod(
            &server, [&] { server.moveToThread(thread()); }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
        QVERIFY(server.greeted());
        QVERIFY(log->contains(tlsRefusedText));
        const QByteArray sent = server.received();
        QVERIFY2(!sent.contains("jabber:iq:register"), sent.constData());
        QVERIFY(!sent.contains("Reg-pw-5f3a"));
        QVERIFY(!sent.contains("2pq57"));
    }
};

BRIMLO_TEST_MAIN(TestTlsRequired)
#include "tst_tlsrequired.moc"
