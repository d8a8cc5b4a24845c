/*
 * Compares uploads through UploadNetworkManager with the same uploads through a plain
 * QNetworkAccessManager, and checks when a DirectPostReply takes over a request. Most tests go
 * through post(), which sends one body, waits for the end and packs the result into an Outcome.
 * FakeOaServer records plain requests, TlsSink does so over TLS, and PatternDevice supplies a body
 * too large to be swallowed by buffers. The default TLS configuration and the application proxy
 * belong to the whole process, so a test that changes them puts them back before its checks.
 */
#include <QBuffer>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>
#include <cstring>
#include <memory>

#include "support/fakeoaserver.h"
#include "support/testenvironment.h"
#include "transfer/directpostreply.h"
#include "transfer/uploadnetworkmanager.h"
#include "webservices/oarequest.h"

namespace {

const QByteArray kJson = R"({"status":"ok","file_height":"9"})";
// The gzip-reply row sends this with Content-Encoding: gzip and expects to read kJson from both
// managers.
const QByteArray kGzipJson = QByteArray::fromHex(
    "1f8b0800000000000203ab562a2e492c292d56b252cacf56d2514acbcc498dcf48cd4ccf28010a592ad5020069c049ca2100000"
    "0");

// What one upload came to. When no reply finishes in time the defaults stay, with direct false, so
// a test that requires the direct way fails instead of taking NoError for success.
struct Outcome {
    QByteArray body;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool direct = false;
    qint64 lastSent = 0;  // the last upload progress report
    qint64 lastTotal = 0;
};

// Posts body with the upload's headers through manager and waits for the reply.
Outcome post(QNetworkAccessManager* manager, const QString& url, const QByteArray& content) {
    QNetworkRequest request = oarequest::withSessionCookie(url, QStringLiteral("ABC123def"));
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=xyz");
    request.setRawHeader("Content-Length", QByteArray::number(content.size()));
    QBuffer body;
    body.setData(content);
    body.open(QIODevice::ReadOnly);
    QNetworkReply* reply = manager->post(request, &body);
    // Connecting the spies after post() is early enough for what the reply reports from the event
    // loop, which first runs in wait() below.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QSignalSpy progress(reply, &QNetworkReply::uploadProgress);
    Outcome outcome;
    if (!finished.wait(10000)) {
        return outcome;
    }
    if (!progress.isEmpty()) {
        outcome.lastSent = progress.last().at(0).toLongLong();
        outcome.lastTotal = progress.last().at(1).toLongLong();
    }
    outcome.body = reply->readAll();
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.error = reply->error();
    // The class of the reply shows which way the request took; it must be read before the reply is
    // deleted.
    outcome.direct = qobject_cast<DirectPostReply*>(reply) != nullptr;
    delete reply;
    return outcome;
}

// Differs from QBuffer in nothing but its claim to be sequential, which is what
// directOnlyWhereItApplies() needs for a body without random access.
class SequentialBuffer : public QBuffer {
public:
    bool isSequential() const override { return true; }
};

// A body of any size made on the fly, so large uploads need no memory in the test.
class PatternDevice : public QIODevice {
public:
    explicit PatternDevice(qint64 size) : m_size(size) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Gives what is left, but no more than was asked for: with size 10, position 8 and a
        // request for 4 it returns 2, and at the end 0. The position itself is moved by QIODevice,
        // and stalledServerHoldsBodyBack() reads it to see how much was taken.
        const qint64 count = qBound<qint64>(0, m_size - pos(), maxSize);
        std::memset(data, 'p', size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
};

// An HTTPS server on 127.0.0.1 that reads one request per connection and answers with kJson; a stalled
// one completes the handshake and then reads nothing.
class TlsSink : public QTcpServer {
public:
    TlsSink(const QSslCertificate& certificate, const QSslKey& key, bool stalled = false)
        : m_certificate(certificate), m_key(key), m_stalled(stalled) {}
    // One entry for each request that arrived in full; a failed handshake or a partial body adds
    // none.
    QList<QByteArray> bodies;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        if (m_stalled) {
            // Nothing reads from this socket, so once these 16 KiB are full it stops taking data
            // from the system and the sender is held back. With the default unlimited buffer the
            // socket would go on swallowing the body.
            socket->setReadBufferSize(16 * 1024);
            socket->startServerEncryption();
            return;
        }
        // Shared with the lambda, so the bytes gathered so far last from one readyRead to the next
        // and are freed with the connection.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, received] {
            received->append(socket->readAll());
            // A request may arrive in many pieces, so everything is looked at again each time.
            // While the blank line is missing, end is -1 and left() returns the whole buffer; the
            // values worked out from it are dropped by the check below.
            const int end = received->indexOf("\r\n\r\n");
            const QByteArray head = received->left(end).toLower();
            const int field = head.indexOf("content-length:");
            // The 15 is the length of "content-length:". If that field is the last one, no '\r'
            // follows it in head, the count turns negative and mid() takes the rest.
            const qint64 length =
                head.mid(field + 15, head.indexOf('\r', field) - field - 15).trimmed().toLongLong();
            // The 4 is the blank line's "\r\n\r\n": with end at 100 and a length of 5 the request
            // is complete at 109 bytes.
            if (end < 0 || field < 0 || received->size() - end - 4 < length) {
                return;
            }
            bodies.append(received->mid(end + 4, int(length)));
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kJson.size()) +
                          "\r\n\r\n" + kJson);
            // Closes after the pending answer has been written, which keeps it to one request per
            // connection.
            socket->disconnectFromHost();
        });
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    bool m_stalled;
};

}  // namespace

// Lets QtTest hold a FakeOaReply in a data column and fetch it back.
Q_DECLARE_METATYPE(FakeOaReply)

// The upload's own connection must look to the server exactly like the framework's HTTP layer, and read
// the answer the same way.
class TestDirectPost : public QObject {
    Q_OBJECT
private slots:
    // Makes a fresh self-signed certificate for the TLS tests. The clients connect to an address,
    // not a name, so the address has to stand in subjectAltName for the host check to pass. A
    // missing openssl program fails here, and the tests are then not run.
    void initTestCase() {
        QProcess openssl;
        openssl.setWorkingDirectory(m_certificates.path());
        openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                                  "key.pem", "-out", "cert.pem", "-days", "2", "-subj",
                                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
        QFile certificate(m_certificates.filePath(QStringLiteral("cert.pem")));
        QFile key(m_certificates.filePath(QStringLiteral("key.pem")));
        QVERIFY(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        m_certificate = QSslCertificate(certificate.readAll());
        m_key = QSslKey(key.readAll(), QSsl::Rsa);
        QVERIFY(!m_certificate.isNull() && !m_key.isNull());
    }

    // Over TLS the server's certificate is checked as always: an unknown one ends the upload unsent.
    void https_data() {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("unknown-certificate") << false;
    }
    void https() {
        QFETCH(bool, trusted);
        TlsSink sink(m_certificate, m_key);
        QVERIFY(sink.listen(QHostAddress::LocalHost));
        // The default configuration is how the test makes its certificate known to the client; the
        // unknown-certificate row leaves it as it is.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        if (trusted) {
            QSslConfiguration configuration = saved;
            configuration.setCaCertificates(configuration.caCertificates() << m_certificate);
            QSslConfiguration::setDefaultConfiguration(configuration);
        }
        // Three MiB and 5 bytes, so the body does not end on a round block size.
        QByteArray content(3 * 1024 * 1024 + 5, Qt::Uninitialized);
        for (int i = 0; i < content.size(); ++i) {
            // The term i * 7 alone would repeat after 256 bytes. The shift adds one per 2048
            // bytes, so byte 0 is 0 and byte 2048 is 1, and a block of that size lost or sent
            // twice shows in the comparison.
            content[i] = char(i * 7 + (i >> 11));
        }
        UploadNetworkManager own;
        const Outcome outcome =
            post(&own, QStringLiteral("https://127.0.0.1:%1/upload").arg(sink.serverPort()), content);
        // Put back before the first check, since a failing check returns from the function at
        // once.
        QSslConfiguration::setDefaultConfiguration(saved);

        QVERIFY(outcome.direct);
        if (trusted) {
            QCOMPARE(outcome.error, QNetworkReply::NoError);
            QCOMPARE(outcome.body, kJson);
            QCOMPARE(sink.bodies.size(), 1);
            QVERIFY(sink.bodies.first() == content);
            QCOMPARE(outcome.lastSent, qint64(content.size()));
            QCOMPARE(outcome.lastTotal, qint64(content.size()));
        } else {
            QCOMPARE(outcome.error, QNetworkReply::SslHandshakeFailedError);
            // The body must not have reached the server, even in part of a complete request: the
            // handshake fails before there is anything to answer.
            QVERIFY(sink.bodies.isEmpty());
        }
    }

    void sameRequestAndReplyAsFramework_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<FakeOaReply>("answer");
        QTest::addColumn<QByteArray>("expectedBody");
        FakeOaReply gzipped = FakeOaReply::json(kGzipJson);
        gzipped.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        FakeOaReply failed = FakeOaReply::withStatus(500, "Server Error", "<html>down</html>");
        FakeOaReply closing = FakeOaReply::json(kJson);
        closing.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
        QTest::newRow("query") << QStringLiteral("/upload?uid=57&x=1") << FakeOaReply::json(kJson) << kJson;
        // Chinese letters, spaces and ready-made percent codes in one address. What they should
        // turn into is not spelled out: the framework's own request is the measure.
        QTest::newRow("unicode-and-spaces")
            << QStringLiteral("/上传 目录/a b?名=中 文&p=%41%2f") << FakeOaReply::json(kJson) << kJson;
        QTest::newRow("dot-segments")
            << QStringLiteral("/a/./b/../upload") << FakeOaReply::json(kJson) << kJson;
        QTest::newRow("fragment") << QStringLiteral("/upload?a=1#part") << FakeOaReply::json(kJson) << kJson;
        QTest::newRow("gzip-reply") << QStringLiteral("/upload") << gzipped << kJson;
        QTest::newRow("error-page") << QStringLiteral("/upload") << failed << QByteArray("<html>down</html>");
        QTest::newRow("server-closes") << QStringLiteral("/upload") << closing << kJson;
    }
    // Sends the same upload to one server twice, first through the framework and then through the
    // upload's manager. As post() waits for the reply, request 0 is the framework's and request 1
    // the direct one.
    void sameRequestAndReplyAsFramework() {
        QFETCH(QString, target);
        QFETCH(FakeOaReply, answer);
        QFETCH(QByteArray, expectedBody);
        FakeOaServer server;
        QVERIFY(server.start());
        server.setDefaultReply(answer);
        const QString url = server.baseUrl() + target;
        const QByteArray content = "--xyz\r\n\0binary\xff\r\n--xyz--\r\n";

        QNetworkAccessManager framework;
        UploadNetworkManager own;
        const Outcome expected = post(&framework, url, content);
        const Outcome actual = post(&own, url, content);
        QVERIFY(!expected.direct);
        QVERIFY(actual.direct);

        QCOMPARE(server.requestCount(), 2);
        const FakeOaRequest fromFramework = server.requests().at(0);
        const FakeOaRequest fromOwn = server.requests().at(1);
        // The header block is compared as a whole, so the order and spelling of the fields count
        // as well as their values.
        QCOMPARE(fromOwn.headerBlock, fromFramework.headerBlock);
        QCOMPARE(fromOwn.body, content);
        QCOMPARE(fromFramework.body, content);

        // Ties the framework's answer to a fixed value first; otherwise two equally wrong replies
        // would pass.
        QCOMPARE(expected.body, expectedBody);
        QCOMPARE(actual.body, expected.body);
        QCOMPARE(actual.status, expected.status);
        QCOMPARE(actual.error, expected.error);
    }

    // A server that takes nothing more holds the body back: it is not read ahead into memory.
    void stalledServerHoldsBodyBack_data() {
        QTest::addColumn<bool>("tls");
        QTest::newRow("http") << false;
        QTest::newRow("https") << true;
    }
    void stalledServerHoldsBodyBack() {
        QFETCH(bool, tls);
        QTcpServer plain;  // accepts nothing: the system completes the connection and buffers a little
        TlsSink secure(m_certificate, m_key, true);
        QTcpServer& server = tls ? secure : plain;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        if (!tls) {
            // The listening socket stays open, so the system still completes the connection, but
            // no QTcpSocket is made that could read from it.
            plain.pauseAccepting();
        }
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration configuration = saved;
        // The stalled TLS server has to get through its handshake, or no body would be asked for.
        configuration.setCaCertificates({m_certificate});
        QSslConfiguration::setDefaultConfiguration(configuration);
        QNetworkRequest request(QUrl(QStringLiteral("%1://127.0.0.1:%2/upload")
                                         .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                                         .arg(server.serverPort())));
        request.setRawHeader("Content-Type", "application/octet-stream");
        // 256 MiB, four times the bound checked below, so reading ahead without a brake would
        // stand out from what the system's buffers take.
        const qint64 size = 256 * 1024 * 1024;
        PatternDevice body(size);
        body.open(QIODevice::ReadOnly);
        UploadNetworkManager own;
        QNetworkReply* reply = own.post(request, &body);
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(qobject_cast<DirectPostReply*>(reply));
        // Sending must have begun, otherwise the upper bound below would hold without proving
        // anything.
        QTRY_VERIFY(body.pos() > 0);
        // A full second in which an unrestrained sender could read far ahead.
        QTest::qWait(1000);
        QVERIFY2(body.pos() < 64 * 1024 * 1024, qPrintable(QString::number(body.pos())));
        QVERIFY(!reply->isFinished());
        // The upload is still open; it is ended while body, which it reads from, still exists.
        reply->abort();
        delete reply;
    }

    void deadServer_data() {
        QTest::addColumn<FakeOaReply>("answer");
        FakeOaReply truncated = FakeOaReply::json(kJson);
        truncated.truncateAfter = 5;
        QTest::newRow("dropped") << FakeOaReply::dropped();
        QTest::newRow("truncated") << truncated;
    }
    // The server goes away either without an answer or 5 bytes into one. Both must end as a closed
    // connection, not as a short success.
    void deadServer() {
        QFETCH(FakeOaReply, answer);
        FakeOaServer server;
        QVERIFY(server.start());
        server.setDefaultReply(answer);
        UploadNetworkManager own;
        const Outcome outcome = post(&own, server.url(QStringLiteral("/upload")), "body");
        QVERIFY(outcome.direct);
        QCOMPARE(outcome.error, QNetworkReply::RemoteHostClosedError);
    }

    void refusedConnection() {
        // Takes a port that was free a moment ago: the server that held it is destroyed at the end
        // of the block, so nothing listens there.
        quint16 port = 0;
        {
            FakeOaServer closed;
            QVERIFY(closed.start());
            port = closed.port();
        }
        UploadNetworkManager own;
        const Outcome outcome = post(&own, QStringLiteral("http://127.0.0.1:%1/upload").arg(port), "body");
        QVERIFY(outcome.direct);
        QCOMPARE(outcome.error, QNetworkReply::ConnectionRefusedError);
    }

    void abortedReplyFinishesOnce() {
        FakeOaServer server;
        QVERIFY(server.start());
        UploadNetworkManager own;
        QBuffer body;
        body.setData("body");
        body.open(QIODevice::ReadOnly);
        QNetworkReply* reply = own.post(QNetworkRequest(QUrl(server.url(QStringLiteral("/upload")))), &body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // Aborted before the event loop has run, so no request reaches the server. The second call
        // must not bring a second finished().
        reply->abort();
        reply->abort();
        // Gives a late finished() or a late connection time to show up before they are counted.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(server.requestCount(), 0);
        delete reply;
    }

    // Only what the direct way covers takes it; the rest keeps the framework's way.
    void directOnlyWhereItApplies_data() {
        // Beside the two accepted rows, each row departs in one point and must be declined.
        // Nothing is sent, because handles() judges the request and the body alone; the hosts need
        // not exist.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("body");  // open, closed, sequential
        QTest::addColumn<bool>("redirects");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<bool>("direct");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:1/u") << "open" << false << false << true;
        QTest::newRow("https") << QStringLiteral("https://oa.example/u") << "open" << false << false << true;
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/u") << "open" << false << false << false;
        QTest::newRow("user-info") << QStringLiteral("http://me:pw@127.0.0.1/u") << "open" << false << false
                                   << false;
        QTest::newRow("no-host") << QStringLiteral("http:///u") << "open" << false << false << false;
        QTest::newRow("closed-body") << QStringLiteral("http://127.0.0.1/u") << "closed" << false << false
                                     << false;
        QTest::newRow("sequential-body")
            << QStringLiteral("http://127.0.0.1/u") << "sequential" << false << false << false;
        QTest::newRow("follows-redirects")
            << QStringLiteral("http://127.0.0.1/u") << "open" << true << false << false;
        // The framework never sends loopback connections through a proxy: a named host is needed here.
        QTest::newRow("application-proxy")
            << QStringLiteral("http://oa.example/u") << "open" << false << true << false;
    }
    void directOnlyWhereItApplies() {
        QFETCH(QString, url);
        QFETCH(QString, body);
        QFETCH(bool, redirects);
        QFETCH(bool, proxy);
        QFETCH(bool, direct);
        QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
        if (redirects) {
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::NoLessSafeRedirectPolicy);
        }
        SequentialBuffer sequential;
        QBuffer buffer;
        QIODevice* device =
            body == QLatin1String("sequential") ? static_cast<QIODevice*>(&sequential) : &buffer;
        // For "closed" the buffer is left unopened, which is the point of that row.
        if (body != QLatin1String("closed")) {
            device->open(QIODevice::ReadOnly);
        }
        if (proxy) {
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 3128));
        }
        const bool handled = DirectPostReply::handles(request, device);
        // The proxy applies to the whole process: it is taken away before the check, which may
        // leave the function.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QCOMPARE(handled, direct);
    }

private:
    // Holds key and certificate while the tests run; the folder is removed with the test object.
    QTemporaryDir m_certificates;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

BRIMLO_TEST_MAIN(TestDirectPost)
#include "tst_directpost.moc"
