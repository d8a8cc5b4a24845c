#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "support/fakeoaserver.h"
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

enum class Service { Login, StoredMessages, ConversationList, UserInfo, VersionQuery, WebWindowRequest };

// Answers every request with a status line and then body bytes without end.
class EndlessServer : public QTcpServer {
public:
    EndlessServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            auto* pump = new QTimer(socket);
            connect(socket, &QTcpSocket::disconnected, pump, &QTimer::stop);
            connect(pump, &QTimer::timeout, socket, [socket] {
                if (socket->bytesToWrite() < (1 << 20)) {
                    socket->write(QByteArray(256 << 10, 'x'));
                }
            });
            connect(socket, &QTcpSocket::readyRead, socket, [socket, pump] {
                socket->readAll();
                if (!pump->isActive()) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
                    pump->start(0);
                }
            });
        });
    }
};

}  // namespace

Q_DECLARE_METATYPE(Service)

// A hostile OA server cannot make a web-service client hold more than the reply limit: the reply is cut
// off and reported as an empty text (the version query as unreadable), once.
class TestReplyBounds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QNetworkReply*>(); }

    void hostileRepliesAreCut_data() {
        QTest::addColumn<Service>("service");
        QTest::addColumn<QString>("reply");
        const QList<QPair<const char*, Service>> services = {
            {"login", Service::Login},
            {"stored messages", Service::StoredMessages},
            {"conversation list", Service::ConversationList},
            {"user information", Service::UserInfo},
            {"version query", Service::VersionQuery},
            {"web window request", Service::WebWindowRequest},
        };
        for (const auto& service : services) {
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
                answer = FakeOaReply::withBody(testfiles::gzipped(QByteArray(64 << 20, ' ')));
                answer.headers << qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip"));
            } else {
                answer = FakeOaReply::withBody(QByteArray(50 << 20, 'x'));
            }
            fake.setDefaultReply(answer);
            url = fake.url(QStringLiteral("/oa/x"));
        }

        LoginWebServer login;
        ChatMessageFromServer archive;
        ConversationList list;
        ChatGetUserInfo userInfo;
        GetClientversion version;
        WebRunPlatform platform;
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
                reported.reset(new QSignalSpy(&version, &GetClientversion::sigGetVersionErr));
                version.getClientversionfromSever(url);
                break;
            case Service::WebWindowRequest:
                reported.reset(new QSignalSpy(&platform, &WebRunPlatform::sigReplyMessage));
                platform._slot_request(url, QStringLiteral("S1"));
                break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(reported->count(), 1, 20000);
        if (service != Service::VersionQuery) {
            QCOMPARE(reported->first().first().toString(), QString());
        }
        QTest::qWait(200);
        QCOMPARE(reported->count(), 1);
    }

    // Under the limit a reply arrives whole, compressed or not.
    void repliesUnderTheLimitArriveWhole() {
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
        QCOMPARE(replies.at(0).at(0).toString().toLatin1(), text);
        QCOMPARE(replies.at(1).at(0).toString().toLatin1(), text);
    }
};

BRIMLO_TEST_MAIN(TestReplyBounds)
#include "tst_replybounds.moc"
