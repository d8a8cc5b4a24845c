/*
 * Sets the web-service clients against servers that send too much, too slowly or nothing, and
 * checks that each request still ends in exactly one report. The data functions cross the clients
 * in kServices with the kinds of bad reply, and Services::request() turns a row's Service value
 * into the matching call and a spy on its outcome. The time limit is a global setting of
 * replylimit, which one test lowers and cleanup() restores. The last test checks the opposite
 * side: a body one byte under the size limit must arrive complete.
 */
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "support/fakeoaserver.h"
#include "support/hostilehttpserver.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "web/webrunplatform.h"
#include "webservices/chatgetuserinfo.h"
#include "webservices/chatmessagefromserver.h"
#include "webservices/conversationlist.h"
#include "webservices/getclientversion.h"
#include "webservices/loginwebserver.h"
#include "webservices/replylimit.h"

namespace {

// A new value needs a case in Services::request(), or the spy returned there is null, and an entry
// in kServices, or it gets no rows.
enum class Service { Login, StoredMessages, ConversationList, UserInfo, VersionQuery, WebWindowRequest };

// Answers every request with a status line and then body bytes without end.
class EndlessServer : public QTcpServer {
public:
    // The head carries no Content-Length, so the client must read until the connection closes, and
    // this server never closes it by itself.
    EndlessServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            // Child of the socket, so the timer cannot outlive the connection it writes to.
            auto* pump = new QTimer(socket);
            connect(socket, &QTcpSocket::disconnected, pump, &QTimer::stop);
            connect(pump, &QTimer::timeout, socket, [socket] {
                // Adds 256 KiB only while less than 1 MiB is waiting. A client that stops reading
                // therefore leaves about 1.25 MiB at most in this process, not an ever-growing
                // buffer.
                if (socket->bytesToWrite() < (1 << 20)) {
                    socket->write(QByteArray(256 << 10, 'x'));
                }
            });
            connect(socket, &QTcpSocket::readyRead, socket, [socket, pump] {
                socket->readAll();
                // A request may arrive in several pieces; the running timer shows that the head
                // has already been sent.
                if (!pump->isActive()) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
                    // An interval of 0 fires once per turn of the event loop, so the client, which
                    // shares the thread, gets its turn between the writes.
                    pump->start(0);
                }
            });
        });
    }
};

// One client of each web service; request() asks one of them and spies on its report.
struct Services {
    LoginWebServer login;
    ChatMessageFromServer archive;
    ConversationList list;
    ChatGetUserInfo userInfo;
    GetClientversion version;
    WebRunPlatform platform;

    std::unique_ptr<QSignalSpy> request(Service service, const QString& url) {
        // In each case the spy is attached before the call, so that even a report made during the
        // call is counted.
        std::unique_ptr<QSignalSpy> reported;
        switch (service) {
            case Service::Login:
                reported.reset(new QSignalSpy(&login, &LoginWebServer::sigReplyMessage));
                login.loginWebServer(url);
                break;
            case Service::StoredMessages:
                reported.reset(new QSignalSpy(&archive, &ChatMessageFromServer::sigReplyMessage));
                archive.getMsgServer(QStringLiteral("S1"), url);
                break;
            case Service::ConversationList:
                reported.reset(new QSignalSpy(&list, &ConversationList::sigReplyMessage));
                list.getConversationList(QStringLiteral("S1"), url);
                break;
            case Service::UserInfo:
                reported.reset(new QSignalSpy(&userInfo, &ChatGetUserInfo::sigReplyMessage));
                userInfo.getUserInfo(QStringLiteral("S1"), url, 1);
                break;
            case Service::VersionQuery:
                // This client reports a failed query through a signal of its own, so the tests
                // count that signal and do not look for an empty text in it.
                reported.reset(new QSignalSpy(&version, &GetClientversion::sigGetVersionErr));
                version.getClientversionfromSever(url);
                break;
            case Service::WebWindowRequest:
                reported.reset(new QSignalSpy(&platform, &WebRunPlatform::sigReplyMessage));
                platform._slot_request(url, QStringLiteral("S1"));
                break;
        }
        return reported;
    }
};

const QList<QPair<const char*, Service>> kServices = {
    {"login", Service::Login},
    {"stored messages", Service::StoredMessages},
    {"conversation list", Service::ConversationList},
    {"user information", Service::UserInfo},
    {"version query", Service::VersionQuery},
    {"web window request", Service::WebWindowRequest},
};

}  // namespace

// Declared outside the unnamed namespace, since the macro works only at global scope.
Q_DECLARE_METATYPE(Service)
Q_DECLARE_METATYPE(HostileHttpServer::Mode)

// A hostile OA server cannot make a web-service client hold more than the reply limit: the reply is cut
// off and reported as an empty text (the version query as unreadable), once.
class TestReplyBounds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QNetworkReply*>(); }
    // Runs after every row, failed ones included, so a shortened deadline cannot reach the next
    // row.
    void cleanup() { replylimit::setMaxReplyMs(replylimit::kDefaultMaxReplyMs); }

    void hostileRepliesAreCut_data() {
        QTest::addColumn<Service>("service");
        QTest::addColumn<QString>("reply");
        // Six clients and three replies give 18 rows, named like "login, gzip bomb".
        for (const auto& service : kServices) {
            for (const char* reply : {"gzip bomb", "50 MiB", "endless"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(service.first, reply)))
                    << service.second << QString::fromLatin1(reply);
            }
        }
    }
    void hostileRepliesAreCut() {
        QFETCH(Service, service);
        QFETCH(QString, reply);
        FakeOaServer fake;
        EndlessServer endless;
        QString url;
        if (reply == "endless") {
            QVERIFY(endless.listen(QHostAddress::LocalHost));
            url = QStringLiteral("http://127.0.0.1:%1/oa/x").arg(endless.serverPort());
        } else {
            QVERIFY(fake.start());
            FakeOaReply answer;
            if (reply == "gzip bomb") {
                // 64 MiB of blanks pack into a tiny fraction of that, so little crosses the wire.
                // The limit has to hold for the unpacked size as well.
                answer = FakeOaReply::withBody(testfiles::gzipped(QByteArray(64 << 20, ' ')));
                // Tells the client to unpack the body; without it the packed bytes would be taken
                // as the text.
                answer.headers << qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip"));
            } else {
                answer = FakeOaReply::withBody(QByteArray(50 << 20, 'x'));
            }
            fake.setDefaultReply(answer);
            url = fake.url(QStringLiteral("/oa/x"));
        }

        // Declared after the servers and so destroyed before them: the clients are gone when the
        // servers close.
        Services services;
        std::unique_ptr<QSignalSpy> reported = services.request(service, url);
        QTRY_COMPARE_WITH_TIMEOUT(reported->count(), 1, 20000);
        if (service != Service::VersionQuery) {
            QCOMPARE(reported->first().first().toString(), QString());
        }
        // The wait above ends at the first report, so a second one would go unnoticed without this
        // extra time.
        QTest::qWait(200);
        QCOMPARE(reported->count(), 1);
    }

    // A server that answers slowly or never cannot hold a request past the deadline: the reply is given
    // up and reported as an empty text once (the front end then asks again or moves on), and the
    // connection is closed.
    void slowRepliesEndAtTheDeadline_data() {
        QTest::addColumn<Service>("service");
        QTest::addColumn<HostileHttpServer::Mode>("mode");
        const QList<QPair<const char*, HostileHttpServer::Mode>> modes = {
            {"stalled after the head", HostileHttpServer::Mode::Stall},
            {"one byte at a time", HostileHttpServer::Mode::Trickle},
            {"never answers", HostileHttpServer::Mode::Silent},
        };
        // Again 18 rows: every client meets a server that stops after the head, one that drips
        // bytes and one that stays silent.
        for (const auto& service : kServices) {
            for (const auto& mode : modes) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(service.first, mode.first)))
                    << service.second << mode.second;
            }
        }
    }
    void slowRepliesEndAtTheDeadline() {
        QFETCH(Service, service);
        QFETCH(HostileHttpServer::Mode, mode);
        HostileHttpServer server(mode);
        QVERIFY(server.start());
        // Set before the request is made. Even the drip of single bytes must end by then, so the
        // limit covers the whole reply and not just the gaps between bytes.
        replylimit::setMaxReplyMs(1500);
        Services services;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QSignalSpy> reported = services.request(service, server.url(QStringLiteral("/oa/x")));
        QTRY_COMPARE_WITH_TIMEOUT(reported->count(), 1, 10000);
        // The loop above would accept anything up to 10 s. This tighter bound leaves 3.5 s of
        // slack over the 1.5 s deadline for a slow machine.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        if (service != Service::VersionQuery) {
            QCOMPARE(reported->first().first().toString(), QString());
        }
        // The server learns of the close a little later, hence the retry. Had the client only
        // stopped listening to the reply, the connection would stay open and this would fail.
        QTRY_COMPARE(server.openConnections(), 0);
        QCOMPARE(reported->count(), 1);
    }

    // Under the limit a reply arrives whole, compressed or not.
    void repliesUnderTheLimitArriveWhole() {
        // One byte below the default limit. The same text is sent packed and plain, so both ways
        // of counting are tried right at the edge.
        const QByteArray text(replylimit::kDefaultMaxBodyBytes - 1, 'y');
        FakeOaServer fake;
        QVERIFY(fake.start());
        FakeOaReply answer = FakeOaReply::withBody(testfiles::gzipped(text));
        answer.headers << qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip"));
        fake.setRoute("/gzip", answer);
        fake.setRoute("/plain", FakeOaReply::withBody(text));
        ChatMessageFromServer archive;
        QSignalSpy replies(&archive, &ChatMessageFromServer::sigReplyMessage);
        archive.getMsgServer(QStringLiteral("S1"), fake.url(QStringLiteral("/gzip")));
        archive.getMsgServer(QStringLiteral("S1"), fake.url(QStringLiteral("/plain")));
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 20000);
        // Both bodies are the same text, so it does not matter which of the two replies finishes
        // first. The letters are plain ASCII and survive the way through QString unchanged.
        QCOMPARE(replies.at(0).at(0).toString().toLatin1(), text);
        QCOMPARE(replies.at(1).at(0).toString().toLatin1(), text);
    }
};

BRIMLO_TEST_MAIN(TestReplyBounds)
#include "tst_replybounds.moc"
