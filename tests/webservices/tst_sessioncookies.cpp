/*
 * Checks that cookies set by the server never find their way into later requests. Every client
 * sends two requests in a row, one for session S1 and one for S2, to a fake server whose answers
 * set cookies; had the client kept them, the second request would show it. issue() maps a Service
 * value to the client's call and returns a spy for its end, and the test then reads the Cookie
 * header the server recorded. init() builds the server first and then the clients, and cleanup()
 * takes them down in reverse, so rows share no client except the upload singleton.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <memory>

#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/chattransferfile.h"
#include "transfer/downloadmanager.h"
#include "web/webrunplatform.h"
#include "webservices/chatgetuserinfo.h"
#include "webservices/chatmessagefromserver.h"
#include "webservices/chatmessagetoserver.h"
#include "webservices/conversationlist.h"
#include "webservices/getclientversion.h"
#include "webservices/loginwebserver.h"
#include "webservices/logoutwebserver.h"

namespace {

// Each value needs a case in issue() and a row in the data function. The number of the value also
// goes into the download names.
enum class Service {
    Login,
    Logout,
    MessagePost,
    StoredMessages,
    ConversationList,
    UserInfo,
    Signature,
    VersionQuery,
    Upload,
    FileDownload,
    PictureDownload,
    MessageFileDownload,
    WebWindowRequest,
};

// Every answer sets a session cookie of the server's own and a load-balancer cookie; the body satisfies
// every service (a confirmed logout, an accepted upload, a version).
FakeOaReply cookieSettingReply() {
    FakeOaReply reply = FakeOaReply::json("{\"flag\":true,\"status\":\"ok\",\"object\":{}}");
    // The first cookie has the same name as the one the clients send, so a stored copy would
    // replace or double it; the second would be added beside it. The path / makes both apply to
    // every address used here. Being a list of pairs, the headers can hold the same name twice.
    reply.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("JSESSIONID1=FROMSERVER; Path=/"))
                  << qMakePair(QByteArray("Set-Cookie"), QByteArray("SERVERID=lb2; Path=/"));
    return reply;
}

}  // namespace

// Lets the enum travel through the QVariant columns of the data function.
Q_DECLARE_METATYPE(Service)

// Whatever cookies the OA server sets, each request carries exactly the cookie the front end gave it
// (or none), on every service.
class TestSessionCookies : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeOaServer> m_fake;
    // One client of each kind, rebuilt for every row, so that cookies or connections of one row
    // cannot affect the next.
    std::unique_ptr<LoginWebServer> m_login;
    std::unique_ptr<LogoutWebServer> m_logout;
    std::unique_ptr<ChatMessageToServer> m_poster;
    std::unique_ptr<ChatMessageFromServer> m_archive;
    std::unique_ptr<ConversationList> m_list;
    std::unique_ptr<ChatGetUserInfo> m_userInfo;
    std::unique_ptr<GetClientversion> m_version;
    std::unique_ptr<DownLoadManager> m_downloads;
    std::unique_ptr<WebRunPlatform> m_platform;
    QString m_uploadFile;

    // Looks at direct children only, to get the manager the service itself created. If there is
    // none the result is null, the spy on it is invalid, and the isValid() check in the test fails
    // the row.
    static QNetworkAccessManager* managerOf(QObject* service) {
        return service->findChild<QNetworkAccessManager*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Issues one request of the service and returns a spy that fires once its reply has been handled.
    std::unique_ptr<QSignalSpy> issue(Service service, const QString& session, int round) {
        // The round is part of the path, so a recorded request can be matched to its call:
        // /oa/call0, then /oa/call1.
        const QString url = m_fake->url(QStringLiteral("/oa/call%1").arg(round));
        // Names of their own: a message file already in the month folder is not fetched again.
        const QString name = QStringLiteral("n%1-%2.txt").arg(int(service)).arg(round);
        std::unique_ptr<QSignalSpy> done;
        // The manager emits finished for failed replies too, so this spy shows the end of a
        // request whatever its outcome. It has to be attached before the call is made.
        auto finishedOf = [&](QObject* owner) {
            done.reset(new QSignalSpy(managerOf(owner), &QNetworkAccessManager::finished));
        };
        switch (service) {
            case Service::Login:
                done.reset(new QSignalSpy(m_login.get(), &LoginWebServer::sigReplyMessage));
                m_login->loginWebServer(url);
                break;
            case Service::Logout:
                finishedOf(m_logout.get());
                m_logout->logoutServer(url, session, 1);
                break;
            case Service::MessagePost:
                finishedOf(m_poster.get());
                m_poster->sendMsgServer(session, url);
                break;
            case Service::StoredMessages:
                finishedOf(m_archive.get());
                m_archive->getMsgServer(session, url);
                break;
            case Service::ConversationList:
                finishedOf(m_list.get());
                m_list->getConversationList(session, url);
                break;
            case Service::UserInfo:
                finishedOf(m_userInfo.get());
                m_userInfo->getUserInfo(session, url, 1);
                break;
            case Service::Signature:
                // The signature goes through the same object as the user information, but as a
                // call of its own with its own row.
                finishedOf(m_userInfo.get());
                m_userInfo->sendSignatureToServer(url, session, 2);
                break;
            case Service::VersionQuery:
                // This is the success signal, so the row also depends on the fake's answer being
                // accepted as a version.
                done.reset(new QSignalSpy(m_version.get(), &GetClientversion::sigGetVersionSuccess));
                m_version->getClientversionfromSever(url);
                break;
            case Service::Upload:
                // A single instance serves the whole process and is not rebuilt by init(). The spy
                // lives for one round only, so each round counts from zero.
                done.reset(
                    new QSignalSpy(ChatTransferFile::getInstance(), &ChatTransferFile::sigReplyMessage));
                ChatTransferFile::getInstance()->start(url, m_uploadFile, session, QStringLiteral("u1"));
                break;
            case Service::FileDownload:
                finishedOf(m_downloads.get());
                m_downloads->downloadFile(url, name, QStringLiteral("1"), QStringLiteral("1579054830"),
                                          QStringLiteral("j"), QStringLiteral("u1"));
                break;
            case Service::PictureDownload:
                finishedOf(m_downloads.get());
                // This call takes a full target path, whereas the other two downloads are given
                // just a name.
                m_downloads->downloadPicture(url, QDir::homePath() + QLatin1Char('/') + name);
                break;
            case Service::MessageFileDownload:
                finishedOf(m_downloads.get());
                m_downloads->downloadMsgFile(url, name);
                break;
            case Service::WebWindowRequest:
                finishedOf(m_platform.get());
                m_platform->_slot_request(url, session);
                break;
        }
        return done;
    }

private slots:
    // finished carries a QNetworkReply pointer, and QSignalSpy can record it only if the type is
    // registered.
    void initTestCase() { qRegisterMetaType<QNetworkReply*>(); }
    void init() {
        m_fake.reset(new FakeOaServer);
        // Started first, because the address stored below and the URLs built in issue() are those
        // of the running server.
        QVERIFY(m_fake->start());
        // Answers any path without a route, so the numbered paths need no setup.
        m_fake->setDefaultReply(cookieSettingReply());
        // Pictures are fetched unasked only from the OA server.
        FileIo().writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), m_fake->baseUrl());
        m_login.reset(new LoginWebServer);
        m_logout.reset(new LogoutWebServer);
        m_poster.reset(new ChatMessageToServer);
        m_archive.reset(new ChatMessageFromServer);
        m_list.reset(new ConversationList);
        m_userInfo.reset(new ChatGetUserInfo);
        m_version.reset(new GetClientversion);
        m_downloads.reset(new DownLoadManager);
        m_platform.reset(new WebRunPlatform);
        m_uploadFile = QDir::homePath() + QStringLiteral("/upload.txt");
        QVERIFY(testfiles::writeFile(m_uploadFile, "abc"));
    }
    // The clients go first and the server last, so no client loses its server while it still
    // exists.
    void cleanup() {
        m_platform.reset();
        m_downloads.reset();
        m_version.reset();
        m_userInfo.reset();
        m_list.reset();
        m_archive.reset();
        m_poster.reset();
        m_logout.reset();
        m_login.reset();
        m_fake.reset();
    }

    // carriesSession is false where the call is given no session: login, the version query and the
    // three downloads. Those requests must go out without any cookie.
    void exactCookieAfterServerSetCookies_data() {
        QTest::addColumn<Service>("service");
        QTest::addColumn<bool>("carriesSession");
        QTest::newRow("login") << Service::Login << false;
        QTest::newRow("logout") << Service::Logout << true;
        QTest::newRow("message post") << Service::MessagePost << true;
        QTest::newRow("stored messages") << Service::StoredMessages << true;
        QTest::newRow("conversation list") << Service::ConversationList << true;
        QTest::newRow("user information") << Service::UserInfo << true;
        QTest::newRow("signature") << Service::Signature << true;
        QTest::newRow("version query") << Service::VersionQuery << false;
        QTest::newRow("upload") << Service::Upload << true;
        QTest::newRow("file download") << Service::FileDownload << false;
        QTest::newRow("picture download") << Service::PictureDownload << false;
        QTest::newRow("message-file download") << Service::MessageFileDownload << false;
        QTest::newRow("web window request") << Service::WebWindowRequest << true;
    }
    void exactCookieAfterServerSetCookies() {
        QFETCH(Service, service);
        QFETCH(bool, carriesSession);
        // Round 0 shows the cookie before the server has set any. Round 1 shows it afterwards, and
        // also that the session has moved from S1 to S2.
        const QStringList sessions = {QStringLiteral("S1"), QStringLiteral("S2")};
        for (int round = 0; round < sessions.size(); ++round) {
            std::unique_ptr<QSignalSpy> done = issue(service, sessions.at(round), round);
            QVERIFY(done && done->isValid());
            // The first reply must be finished before the second request goes out; otherwise its
            // cookies could not yet have had an effect.
            QTRY_COMPARE_WITH_TIMEOUT(done->count(), 1, 10000);
            // Exactly one request per round, so lastRequest() is the one just issued.
            QCOMPARE(m_fake->requestCount(), round + 1);
            const FakeOaRequest request = m_fake->lastRequest();
            QCOMPARE(request.path, QByteArray("/oa/call") + QByteArray::number(round));
            // In round 1 this is JSESSIONID1=S2 for a call with a session, and empty for one
            // without.
            const QByteArray expected =
                carriesSession ? "JSESSIONID1=" + sessions.at(round).toLatin1() : QByteArray();
            QCOMPARE(request.header("Cookie"), expected);
            // A missing header and an empty one can look alike through header(), and a second
            // Cookie line would not show there. Counting in the raw block settles both.
            QCOMPARE(request.headerBlock.count("Cookie:"), carriesSession ? 1 : 0);
        }
    }
};

BRIMLO_TEST_MAIN(TestSessionCookies)
#include "tst_sessioncookies.moc"
