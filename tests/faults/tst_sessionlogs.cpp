// A whole session through the back end with the log sink installed as delivered: web login, IM login,
// messages, upload, download, user information, archive, registration, relogin, logouts. Afterwards no
// log line holds a password, the IM password or the session id, in clear or in Base64.
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/logsink.h"
#include "chat/singlechat.h"
#include "im/register.h"
#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/imclientfixture.h"
#include "support/testenvironment.h"
#include "transfer/chattransferfile.h"
#include "transfer/downloadmanager.h"
#include "webservices/chatgetuserinfo.h"
#include "webservices/chatmessagefromserver.h"
#include "webservices/chatmessagetoserver.h"
#include "webservices/conversationlist.h"
#include "webservices/loginwebserver.h"
#include "webservices/logoutwebserver.h"

namespace {

// The final check is a plain substring search over the log, so these values must be text that no
// ordinary log line would contain by chance.
const QString webPassword = QStringLiteral("Web-Secret-7319");
const QString sessionId = QStringLiteral("5e55a1d0c0ffee7319");
const QString registrationPassword = QStringLiteral("Reg-Secret-4471");

// Joins the files directly inside the log folder, in no fixed order. A file that cannot be opened
// is skipped and a missing folder gives an empty string, so the caller must first make sure that
// something was logged.
QString allLogText() {
    QString text;
    QDirIterator files(testenv::dataFolder() + QStringLiteral("/log"), QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(file.readAll());
        }
    }
    return text;
}

}  // namespace

// One test function runs the whole session, because each step needs the logins before it and the
// log can be judged only after the last logout.
class TestSessionLogs : public QObject {
    Q_OBJECT
    ImClientFixture im;

private slots:
    void initTestCase() {
        qputenv("BRIMLO_IM_REGISTRATION_PASSWORD", registrationPassword.toUtf8());
        FileIo().IsIniPath();
    }

    void noSecretReachesTheLog() {
        ProsodyFixture prosody;
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        prosody.applyToEnvironment();
        QVERIFY(im.createAccounts(prosody, {im.accountOf(2)}));

        FakeOaServer oa;
        QVERIFY(oa.start());
        // One body hands the client two of the four secrets, the session id and the IM password,
        // so logging the raw reply would expose both.
        const QByteArray loginReply =
            QJsonDocument(
                QJsonObject{
                    {QStringLiteral("flag"), true},
                    {QStringLiteral("JSESSIONID1"), sessionId},
                    {QStringLiteral("im"), QJsonObject{{QStringLiteral("password"), im.password()}}},
                })
                .toJson(QJsonDocument::Compact);
        oa.setRoute("/login", FakeOaReply::json(loginReply));
        oa.setRoute("/upload", FakeOaReply::json(R"({"status":"ok","file_path":"/files/a.txt"})"));
        oa.setRoute("/files/a.txt", FakeOaReply::withBody("file content"));
        // Answers the requests that have no route above: user information, the message post, the
        // archive, the conversation list and the logout.
        oa.setDefaultReply(FakeOaReply::json(R"({"flag":true})"));

        // Installed before the first client request, so that the login, which carries the
        // password, is logged like every later step.
        qInstallMessageHandler(outputMessage);
        const QString cookieQuery = QStringLiteral("JSESSIONID1=") + sessionId;

        LoginWebServer web;
        QSignalSpy webReply(&web, &LoginWebServer::sigReplyMessage);
        // The password is part of the URL here, so a log line with the full request address would
        // fail the test.
        web.loginWebServer(oa.url(QStringLiteral("/login?user=alice&password=") + webPassword));
        QTRY_COMPARE(webReply.count(), 1);

        QVERIFY(im.logIn(prosody.port()));
        // Delivered from the receive thread: counted on this thread.
        int chats = 0;
        QObject receiver;  // ends the connections below before the variables they use
        // With receiver as context, a signal emitted on another thread is queued to this one, so
        // the counter needs no lock. It rises only while the event loop runs, as it does in the
        // wait below.
        connect(SingleChat::getInstance(), &SingleChat::getSingleMsg, &receiver, [&] { ++chats; });
        // The message goes to the account's own address, so one client is both sender and
        // recipient.
        SingleChat::getInstance()->sendMsg(0, QStringLiteral("hello"), im.bareJid(im.account()),
                                           QStringLiteral("u1"), false, QStringLiteral("alice"));
        SingleChat::getInstance()->_slot_Msgcallbcak(im.bareJid(im.account()), QStringLiteral("u1"));
        QTRY_COMPARE_WITH_TIMEOUT(chats, 2, 10000);

        const QString upload = testenv::home() + QStringLiteral("/a.txt");
        QFile file(upload);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        // Closing flushes the buffered bytes; the upload opens the file by its path and must find
        // all three.
        file.close();
        QSignalSpy uploaded(ChatTransferFile::getInstance(), &ChatTransferFile::sigReplyMessage);
        ChatTransferFile::getInstance()->start(oa.url(QStringLiteral("/upload")), upload, sessionId,
                                               QStringLiteral("1"));
        QTRY_COMPARE(uploaded.count(), 1);

        QSignalSpy downloaded(DownLoadManager::getInstance(), &DownLoadManager::signalReplyFinished);
        // Here the session id travels inside the address, while the upload gets it as a separate
        // argument.
        DownLoadManager::getInstance()->downloadFile(oa.url(QStringLiteral("/files/a.txt?") + cookieQuery),
                                                     QStringLiteral("a.txt"), QStringLiteral("1"),
                                                     QStringLiteral("1579055000"),
                                                     im.bareJid(im.accountOf(2)), QStringLiteral("u2"));
        QTRY_COMPARE(downloaded.count(), 1);

        // Taken before the four calls because the wait is for a running total: with 3 requests
        // served so far, it ends at 7. It shows that the requests arrived, not that their replies
        // were handled.
        const int before = oa.requestCount();
        ChatGetUserInfo::getInstance()->getUserInfo(sessionId, oa.url(QStringLiteral("/userinfo?uid=1")), 1);
        ChatMessageToServer::getInstance()->sendMsgServer(sessionId,
                                                          oa.url(QStringLiteral("/messages/post")));
        ChatMessageFromServer::getInstance()->getMsgServer(sessionId, oa.url(QStringLiteral("/messages")));
        ConversationList::getInstance()->getConversationList(sessionId,
                                                             oa.url(QStringLiteral("/conversations")));
        QVERIFY(oa.waitForRequests(before + 4));

        Register::setServerPort(prosody.port());
        Register::getInstance()->registerToServer(QStringLiteral("9"), webPassword,
                                                  QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"),
                                                  QString::number(prosody.port()), im.organisation());
        LoginServer::getInstance()->reloginSever();
        // Relogin runs in the background; going on before the second connection exists could leave
        // its log lines out of the check.
        QVERIFY(im.waitForConnections(2, 15000));

        QSignalSpy loggedOut(LogoutWebServer::getInstance(), &LogoutWebServer::sigReplyMessage);
        LogoutWebServer::getInstance()->logoutServer(oa.url(QStringLiteral("/logout")), sessionId, 1);
        QTRY_COMPARE(loggedOut.count(), 1);
        // Every line of the client's threads is written once they have ended.
        im.logOut();
        // Puts Qt's default handler back before the files are read, so nothing is added to them
        // meanwhile.
        qInstallMessageHandler(nullptr);

        const QString log = allLogText();
        // An empty log would pass every check below, so a line known to come from the session has
        // to be there first.
        QVERIFY2(log.contains(QStringLiteral("logoutServer bFlag")), "the session reached the log");
        FileIo fileIo;
        const QStringList secrets{webPassword, im.password(), sessionId, registrationPassword};
        for (const QString& secret : secrets) {
            QVERIFY2(!log.contains(secret), qPrintable(secret));
            // The client's own encoder makes the search text, so it has the form the client would
            // write for the secret encoded by itself.
            QVERIFY2(!log.contains(fileIo.tobase64string(secret)), qPrintable(secret));
        }
    }
};

BRIMLO_TEST_MAIN(TestSessionLogs)
#include "tst_sessionlogs.moc"
