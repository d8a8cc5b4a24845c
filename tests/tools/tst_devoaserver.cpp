/*
 * Tests the development OA server over real HTTP on the loopback address: logins, uploads and
 * downloads, the message archive, read markers, browser pages and generated organisations.
 * Accounts are made once, while init() gives each test and each data row a fresh data folder,
 * service and listening server. Requests normally go through get(), post() and getJson(), which
 * wait in the event loop; tests that need exact bytes, pipelining or a broken connection write to
 * a QTcpSocket instead. One test calls the service directly to compare two instances.
 */
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/testenvironment.h"
#include "tools/devoa/accounts.h"
#include "tools/devoa/httpserver.h"
#include "tools/devoa/multipart.h"
#include "tools/devoa/oaservice.h"

namespace {

// Returning false reports that nothing was stored. A kept JSESSIONID1 would go out with later
// requests, and a test expecting 401 for a request without a session could then be answered for a
// live one.
class NoCookieJar : public QNetworkCookieJar {
public:
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

}  // namespace

namespace {

// The value as named in the Content-Type header. In the body each delimiter puts "--" in front of
// it, and the closing one adds "--" behind it as well. Since it begins with dashes itself, file
// content with runs of dashes comes close to a delimiter.
const QByteArray kBoundary = "--------------------------------------adf70as00sd0fsf";

// The upload body exactly as the client builds it, the full local path in the file name.
QByteArray clientUploadBody(const QString& localPath, const QByteArray& content) {
    const QByteArray delimiter = "--" + kBoundary + "\r\n";
    QByteArray body;
    body += delimiter + "Content-Disposition: form-data; name=\"DEST_UID\"\r\n\r\n1\r\n";
    body += delimiter + "Content-Disposition: form-data; name=\"DURATION\"\r\n\r\n0\r\n";
    body += delimiter + "Content-Disposition: form-data; name=\"UPLOAD_MODE\"\r\n\r\n0\r\n";
    body += delimiter + "Content-Disposition: form-data; name=\"file\"; filename=\"" + localPath.toUtf8() +
            "\"\r\n";
    // The blank line ends the part's headers. The CRLF after the content belongs to the next
    // delimiter and not to the file, so an upload of "abc" must be stored as 3 bytes.
    body += "Content-Type: multipart/form-data\r\n\r\n" + content + "\r\n";
    // This part follows the file, so a parser has to find where the file ends and cannot take the
    // rest of the body. It makes five parts in all, with the file at index 3.
    body += delimiter + "Content-Disposition: form-data; name=\"upload\"\r\n\r\n1\r\n";
    body += "--" + kBoundary + "--\r\n";
    return body;
}

// Builds a silent WAV whose length can be worked out from its header: wav(3) holds 3 * 8000 =
// 24000 sample bytes at 8000 bytes per second, hence 3 seconds.
QByteArray wav(int seconds) {
    const quint32 byteRate = 8000;
    const QByteArray samples(int(byteRate) * seconds, '\0');
    QByteArray data = "RIFF";
    auto le32 = [&data](quint32 v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [&data](quint16 v) { data.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples. For 3 seconds that is 24036.
    le32(36 + samples.size());
    data += "WAVEfmt ";
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. They say PCM, one
    // channel, 8000 samples and 8000 bytes per second, 1 byte per frame, 8 bits per sample.
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(byteRate);
    le16(1);
    le16(8);
    data += "data";
    le32(samples.size());
    return data + samples;
}

}  // namespace

// Qt Test runs a slot ending in "_data" first and then the slot of the same name once per row,
// with init() and cleanup() around each row. Nothing stored by one row is therefore seen by the
// next.
class TestDevOaServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginAnswersWithSessionAndImDetails();
    void loginRefusesWrongCredentials_data();
    void loginRefusesWrongCredentials();
    void servicesNeedTheSessionCookie();
    void logoutEndsTheSession();
    void uploadOfTheClientBodyIsStoredAndDownloadable_data();
    void uploadOfTheClientBodyIsStoredAndDownloadable();
    void downloadRefusesUnknownAndMalformedIds_data();
    void downloadRefusesUnknownAndMalformedIds();
    void archiveKeepsHexTextAndCountsUnread();
    void readMarkersCountEachMessageOnce_data();
    void readMarkersCountEachMessageOnce();
    void readMarkerRefusesBadArguments();
    void groupMessagesReachMembersOnly();
    void signatureIsStoredAndLimited();
    void versionNeedsNoSession();
    void groupPageEscapesNamesAndCallsTheClient();
    void pagesKeepTheSessionInTheBrowser_data();
    void pagesKeepTheSessionInTheBrowser();
    void sanitizedFileNames_data();
    void sanitizedFileNames();
    void malformedRequestsAreRefused();
    void largeUploadIsSpooledStoredAndCleanedUp();
    void spooledBodies_data();
    void spooledBodies();
    void spoolFolderThatCannotBeMadeIsAServerError();
    void multipartFindsDelimitersAcrossBlockEdges();
    void downloadIsStreamedBeforeThePipelinedRequest();
    void scaleOrganisationIsServed_data();
    void scaleOrganisationIsServed();
    void scaleOrganisationIsTheSameEveryTime();
    void archivePagesReachBackToTheStart_data();
    void archivePagesReachBackToTheStart();

private:
    QByteArray get(const QString& pathAndQuery, const QByteArray& session = QByteArray(),
                   int* status = nullptr);
    QByteArray post(const QString& pathAndQuery, const QByteArray& body, const QByteArray& contentType,
                    const QByteArray& session);
    QJsonObject getJson(const QString& pathAndQuery, const QByteArray& session = QByteArray());
    QByteArray loginAs(const QString& login);
    QByteArray finish(QNetworkReply* reply, int* status);
    QStringList leftOver(const QString& folder) const;

    // Filled once in initTestCase() and copied into the configuration of each service.
    devoa::AccountBook m_accounts;
    std::unique_ptr<QTemporaryDir> m_data;
    // The server's handler calls into the service, so the server has to go first. cleanup() does
    // it in that order, and so does the reverse destruction of these members.
    std::unique_ptr<devoa::OaService> m_service;
    std::unique_ptr<devoa::HttpServer> m_server;
    QNetworkAccessManager m_network;
    QString m_base;
    QStringList m_bodyFiles;  // the spooled request bodies the handler saw
};

void TestDevOaServer::initTestCase() {
    // Each request names its session itself; the cookies pages leave are looked at, not kept.
    m_network.setCookieJar(new NoCookieJar);
    // Bob's name holds markup, an ampersand and quotes, which
    // groupPageEscapesNamesAndCallsTheClient() looks for in escaped form. The uids 1 to 3 are
    // taken here, so the users of a generated organisation start at 4.
    const struct {
        const char* login;
        const char* uid;
        const char* name;
    } people[] = {{"alice", "1", "Alice"}, {"bob", "2", "<b>Bob</b> & \"co\""}, {"carol", "3", "Carol"}};
    for (const auto& person : people) {
        devoa::Account account;
        account.login = QString::fromUtf8(person.login);
        account.uid = QString::fromUtf8(person.uid);
        account.name = QString::fromUtf8(person.name);
        // loginAs() relies on this pattern: the password is the login name followed by "-pw".
        account.passwordHash = devoa::hashPassword(account.login + QStringLiteral("-pw"));
        m_accounts.accounts.append(account);
    }
}

// Order matters here: the service needs the data folder, the handler needs the service, and the
// base URL needs the port, which is read once the server listens. The addresses in replies are
// expected to start with that URL.
void TestDevOaServer::init() {
    m_data = std::make_unique<QTemporaryDir>();
    devoa::ServiceConfig config;
    config.dataFolder = m_data->path();
    config.imPort = 5299;
    config.imPassword = QStringLiteral("im-pass");
    config.xmppDomain = QStringLiteral("127.0.0.1");
    config.conferenceHost = QStringLiteral("conference.127.0.0.1");
    config.accounts = m_accounts;
    m_service = std::make_unique<devoa::OaService>(config);
    m_server = std::make_unique<devoa::HttpServer>([this](const devoa::HttpRequest& request) {
        // A body file is named only when the request body was written to disk, so the length of
        // m_bodyFiles tells a test how many bodies took that way. The name is noted before the
        // service runs, as the file may be gone afterwards.
        if (!request.bodyFile.isEmpty()) {
            m_bodyFiles.append(request.bodyFile);
        }
        return m_service->handle(request);
    });
    // Placing the spool folder inside the data folder lets leftOver("incoming") look into it.
    m_server->setSpoolFolder(m_data->path() + QStringLiteral("/incoming"));
    m_bodyFiles.clear();
    QVERIFY(m_server->listen());
    m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
    m_service->setBaseUrl(m_base);
}

// Reverse order of init(): no request can reach the service once the server is gone, and the
// folder is deleted last, when nothing uses its files any more.
void TestDevOaServer::cleanup() {
    m_server.reset();
    m_service.reset();
    m_data.reset();
}

// Waits up to 10 seconds. Without an HTTP answer the status attribute is missing and status
// becomes 0, which matches none of the expected codes.
QByteArray TestDevOaServer::finish(QNetworkReply* reply, int* status) {
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) {
        finished.wait(10000);
    }
    if (status) {
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    const QByteArray body = reply->readAll();
    // The reply is deleted only when control is back in the event loop, so a caller may still read
    // its headers right after this returns, as pagesKeepTheSessionInTheBrowser() does.
    reply->deleteLater();
    return body;
}

// A null session sends no cookie at all, which is how tests ask as a stranger. The session goes
// into the header by hand because the cookie jar stays empty.
QByteArray TestDevOaServer::get(const QString& pathAndQuery, const QByteArray& session, int* status) {
    QNetworkRequest request(QUrl(m_base + pathAndQuery));
    if (!session.isNull()) {
        request.setHeader(QNetworkRequest::CookieHeader,
                          QVariant::fromValue(QList<QNetworkCookie>{QNetworkCookie("JSESSIONID1", session)}));
    }
    return finish(m_network.get(request), status);
}

QByteArray TestDevOaServer::post(const QString& pathAndQuery, const QByteArray& body,
                                 const QByteArray& contentType, const QByteArray& session) {
    QNetworkRequest request(QUrl(m_base + pathAndQuery));
    request.setHeader(QNetworkRequest::CookieHeader,
                      QVariant::fromValue(QList<QNetworkCookie>{QNetworkCookie("JSESSIONID1", session)}));
    request.setRawHeader("Content-Type", contentType);
    return finish(m_network.post(request, body), nullptr);
}

// A reply that is not JSON gives an empty object, so a broken answer fails at the caller's first
// check of a value instead of here. Checks for a false flag need a default of true for that
// reason.
QJsonObject TestDevOaServer::getJson(const QString& pathAndQuery, const QByteArray& session) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(get(pathAndQuery, session), &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// Both %1 are replaced by the login name, so "bob" logs in with "bob-pw". Each call opens a new
// session; the result is empty when the login was refused.
QByteArray TestDevOaServer::loginAs(const QString& login) {
    const QJsonObject reply = getJson(QStringLiteral("/login?user=%1&password=%1-pw").arg(login));
    return reply.value(QStringLiteral("JSESSIONID1")).toString().toLatin1();
}

void TestDevOaServer::loginAnswersWithSessionAndImDetails() {
    const QJsonObject reply = getJson(QStringLiteral("/login?user=bob&password=bob-pw"));
    QCOMPARE(reply.value(QStringLiteral("flag")).toBool(), true);
    QCOMPARE(reply.value(QStringLiteral("JSESSIONID1")).toString().size(), 32);
    const QJsonObject user = reply.value(QStringLiteral("user")).toObject();
    QCOMPARE(user.value(QStringLiteral("uid")).toString(), QStringLiteral("2"));
    QCOMPARE(user.value(QStringLiteral("oid")).toString(), QStringLiteral("2"));
    QCOMPARE(user.value(QStringLiteral("account")).toString(), QStringLiteral("2pq2"));
    QVERIFY(!user.contains(QStringLiteral("password")));
    const QJsonObject im = reply.value(QStringLiteral("im")).toObject();
    QCOMPARE(im.value(QStringLiteral("port")).toInt(), 5299);
    QCOMPARE(im.value(QStringLiteral("password")).toString(), QStringLiteral("im-pass"));
    // A second login of the same user must be given a session id of its own.
    QVERIFY(loginAs(QStringLiteral("bob")) !=
            reply.value(QStringLiteral("JSESSIONID1")).toString().toLatin1());
}

void TestDevOaServer::loginRefusesWrongCredentials_data() {
    QTest::addColumn<QString>("query");
    // Each row has one thing wrong: this password is valid, but for bob; "mallory-pw" fits the
    // usual pattern, but there is no such user; and "Alice" with the right password shows that
    // login names are compared with their case.
    QTest::newRow("wrong password") << "user=alice&password=bob-pw";
    QTest::newRow("unknown user") << "user=mallory&password=mallory-pw";
    QTest::newRow("no password") << "user=alice";
    QTest::newRow("nothing") << "";
    QTest::newRow("case differs") << "user=Alice&password=alice-pw";
}

void TestDevOaServer::loginRefusesWrongCredentials() {
    QFETCH(QString, query);
    const QJsonObject reply = getJson(QStringLiteral("/login?") + query);
    // The default of true makes a missing flag fail, so the refusal has to be stated in the reply.
    // The message is the same for every row and does not tell whether the user exists.
    QCOMPARE(reply.value(QStringLiteral("flag")).toBool(true), false);
    QCOMPARE(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("用户名或密码错误"));
    QVERIFY(!reply.contains(QStringLiteral("JSESSIONID1")));
}

void TestDevOaServer::servicesNeedTheSessionCookie() {
    // Each service is asked twice: without a cookie, and with a 32-character id of the usual
    // length that no login handed out. Both must give 401, so the cookie's mere presence or shape
    // is not enough.
    for (const QString& path : {QStringLiteral("/users"), QStringLiteral("/conversations"),
                                QStringLiteral("/userinfo?uid=1"), QStringLiteral("/messages?with=2")}) {
        int status = 0;
        get(path, QByteArray(), &status);
        QCOMPARE(status, 401);
        get(path, "0123456789abcdef0123456789abcdef", &status);
        QCOMPARE(status, 401);
    }
    const QJsonObject users = getJson(QStringLiteral("/users"), loginAs(QStringLiteral("alice")));
    // The same service answers once the session is real, which shows that the refusals came from
    // the session and not from the path.
    QCOMPARE(users.value(QStringLiteral("users")).toArray().size(), 3);
}

void TestDevOaServer::logoutEndsTheSession() {
    const QByteArray session = loginAs(QStringLiteral("alice"));
    QCOMPARE(get(QStringLiteral("/logout"), session), QByteArray("{\"flag\":true}"));
    int status = 0;
    get(QStringLiteral("/users"), session, &status);
    QCOMPARE(status, 401);
}

void TestDevOaServer::uploadOfTheClientBodyIsStoredAndDownloadable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QStringList>("expectedKeys");
    QTest::addColumn<QStringList>("absentKeys");

    // A real picture is needed, since the server reports height and width only for content it can
    // read as an image.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    QTest::newRow("file") << "file" << QByteArray("abc") << "/tmp/a.txt" << QStringList()
                          << QStringList{"file_height", "voice_time"};
    QTest::newRow("picture") << "img" << png << "/home/u/图片 1.png"
                             << QStringList{"file_height", "file_width"} << QStringList{"voice_time"};
    // With an empty kind the test sends no "kind" parameter, and the height must still be
    // reported, so it has to come from the content. The path also has backslashes for the file
    // name check.
    QTest::newRow("picture without kind")
        << "" << png << "C:\\Users\\u\\p.png" << QStringList{"file_height"} << QStringList{"voice_time"};
    QTest::newRow("voice") << "voice" << wav(3) << "/x/2024-01-01.wav" << QStringList{"voice_time"}
                           << QStringList{"file_height"};
    // The content starts like a delimiter, with CRLF, two dashes and the first 20 characters of
    // the boundary, and then breaks off. A parser that stops at the partial match would cut the
    // file. The explicit length 2 keeps the zero byte, which would otherwise end the literal.
    QTest::newRow("binary with delimiter-like bytes")
        << "file" << QByteArray("\r\n--") + kBoundary.left(20) + QByteArray("\0\xff", 2) << "/tmp/b.bin"
        << QStringList() << QStringList{"file_height"};
}

void TestDevOaServer::uploadOfTheClientBodyIsStoredAndDownloadable() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, localPath);
    QFETCH(QStringList, expectedKeys);
    QFETCH(QStringList, absentKeys);

    const QByteArray session = loginAs(QStringLiteral("alice"));
    const QByteArray replyBody =
        post(QStringLiteral("/upload") + (kind.isEmpty() ? QString() : QStringLiteral("?kind=") + kind),
             clientUploadBody(localPath, content), "multipart/form-data; boundary=" + kBoundary, session);
    QJsonParseError error;
    const QJsonObject reply = QJsonDocument::fromJson(replyBody, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(reply.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    QCOMPARE(reply.value(QStringLiteral("file_size")).toInt(), content.size());
    for (const QString& key : expectedKeys) {
        QVERIFY2(reply.contains(key), qPrintable(key));
    }
    for (const QString& key : absentKeys) {
        QVERIFY2(!reply.contains(key), qPrintable(key));
    }
    if (kind == QLatin1String("voice")) {
        QCOMPARE(reply.value(QStringLiteral("voice_time")).toInt(), 3);
    }
    const QString name = reply.value(QStringLiteral("file_name")).toString();
    // The client sends a full local path, so neither kind of separator may be left in the name
    // that is handed on to others.
    QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    const QString url = reply.value(QStringLiteral("file_url")).toString();
    QVERIFY(url.startsWith(m_base + QStringLiteral("/files/")));
    int status = 0;
    // Cutting off the base leaves the path that get() expects. The download is made without a
    // session, so the address alone has to be enough.
    QCOMPARE(get(url.mid(m_base.size()), QByteArray(), &status), content);
    QCOMPARE(status, 200);
}

// The ids that look right have 32 characters but were never issued; the other rows leave /files/
// with dot segments, plain or percent-encoded, use a short id, or leave out the file name.
void TestDevOaServer::downloadRefusesUnknownAndMalformedIds_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("unknown id") << "/files/0123456789abcdef0123456789abcdef/a.txt";
    QTest::newRow("dot dot") << "/files/../accounts.json";
    QTest::newRow("encoded dot dot") << "/files/%2e%2e/%2e%2e/etc/passwd";
    QTest::newRow("short id") << "/files/abc/a.txt";
    QTest::newRow("no name") << "/files/0123456789abcdef0123456789abcdef";
}

void TestDevOaServer::downloadRefusesUnknownAndMalformedIds() {
    QFETCH(QString, path);
    int status = 0;
    get(path, QByteArray(), &status);
    // Either code counts as a refusal, since both mean that no content was handed out.
    QVERIFY2(status == 404 || status == 401, QByteArray::number(status));
}

void TestDevOaServer::archiveKeepsHexTextAndCountsUnread() {
    const QByteArray alice = loginAs(QStringLiteral("alice"));
    const QByteArray bob = loginAs(QStringLiteral("bob"));
    // Just the closing delimiter, a body without any part: the arguments of the message travel in
    // the address.
    const QByteArray fixedBody = "--" + kBoundary + "--\r\n";
    // The texts are UTF-8 bytes in hex: "e4bda0e5a5bd" is 你好 and "414243" is ABC. The uuid is
    // built from the text and so differs between the two; with equal uuids the second would count
    // as the same message.
    for (const char* hex : {"e4bda0e5a5bd", "414243"}) {
        const QByteArray reply = post(
            QStringLiteral("/messages/post?to=2&kind=user&type=text&data=%1&uuid=u-%1&time=100").arg(hex),
            fixedBody, "multipart/form-data; boundary=" + kBoundary, alice);
        QCOMPARE(reply, QByteArray("{\"flag\":true}"));
    }
    // "zz" is not hex, so the message must be refused and not archived; the counts of 2 below
    // would show it otherwise.
    QCOMPARE(post(QStringLiteral("/messages/post?to=2&kind=user&type=text&data=zz"), fixedBody,
                  "multipart/form-data", alice),
             QByteArray("{\"flag\":false,\"msg\":\"消息参数错误\"}"));

    QJsonArray bobsList =
        getJson(QStringLiteral("/conversations"), bob).value(QStringLiteral("conversations")).toArray();
    QCOMPARE(bobsList.size(), 1);
    QJsonObject entry = bobsList.at(0).toObject();
    QCOMPARE(entry.value(QStringLiteral("id")).toString(), QStringLiteral("1"));
    QCOMPARE(entry.value(QStringLiteral("unread")).toInt(), 2);
    // Both messages carry time=100, so the one posted later has to be listed as the last.
    QCOMPARE(entry.value(QStringLiteral("last_data")).toString(), QStringLiteral("414243"));

    // Fetching the archive also marks the conversation as read, which is why the unread count was
    // checked before this and is expected to be 0 after it.
    const QJsonArray messages =
        getJson(QStringLiteral("/messages?with=1"), bob).value(QStringLiteral("messages")).toArray();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).toObject().value(QStringLiteral("data")).toString(),
             QStringLiteral("e4bda0e5a5bd"));
    QCOMPARE(messages.at(0).toObject().value(QStringLiteral("from")).toString(), QStringLiteral("1"));

    bobsList =
        getJson(QStringLiteral("/conversations"), bob).value(QStringLiteral("conversations")).toArray();
    QCOMPARE(bobsList.at(0).toObject().value(QStringLiteral("unread")).toInt(), 0);
    // Alice wrote both messages herself, so they do not count as unread for her.
    const QJsonArray alicesList =
        getJson(QStringLiteral("/conversations"), alice).value(QStringLiteral("conversations")).toArray();
    QCOMPARE(alicesList.at(0).toObject().value(QStringLiteral("unread")).toInt(), 0);
    // The same query as bob's, but by carol, means her own conversation with alice, which has no
    // messages.
    QCOMPARE(getJson(QStringLiteral("/messages?with=1"), loginAs(QStringLiteral("carol")))
                 .value(QStringLiteral("messages"))
                 .toArray()
                 .size(),
             0);
}

void TestDevOaServer::readMarkersCountEachMessageOnce_data() {
    // Steps, alice writing to bob: "post U" archives a message with uuid U; "read U" is bob's marker for
    // the message U seen in his open conversation; "read" marks the whole conversation; "fetch" is bob's
    // archive fetch; "alice U" is alice's marker.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("unread");
    QTest::newRow("nothing read") << QStringList{"post a", "post b"} << QStringList{"a", "b"};
    QTest::newRow("seen while open") << QStringList{"post a", "read a"} << QStringList{};
    // The marker can arrive before the message it refers to, so it has to be remembered and
    // applied when "a" is archived.
    QTest::newRow("seen before archived") << QStringList{"read a", "post a"} << QStringList{};
    QTest::newRow("seen one, later unread")
        << QStringList{"post a", "post b", "read a", "post c"} << QStringList{"b", "c"};
    // A marker covers the older messages of the conversation too: reading b leaves neither a nor
    // b. In the row above, reading a leaves b, and c is posted later, so b and c stay unread.
    QTest::newRow("earlier ones seen with it") << QStringList{"post a", "post b", "read b"} << QStringList{};
    // A repeated uuid is the same message sent again and counts once.
    QTest::newRow("archived twice") << QStringList{"post a", "post a"} << QStringList{"a"};
    QTest::newRow("whole conversation")
        << QStringList{"post a", "post b", "read", "post c"} << QStringList{"c"};
    QTest::newRow("archive fetch") << QStringList{"post a", "fetch", "post b"} << QStringList{"b"};
    // A uuid that matches no message must not fall back to marking the whole conversation, as a
    // marker without a uuid does.
    QTest::newRow("unknown uuid") << QStringList{"post a", "read zz"} << QStringList{"a"};
    QTest::newRow("other reader's marker") << QStringList{"post a", "alice a"} << QStringList{"a"};
}

void TestDevOaServer::readMarkersCountEachMessageOnce() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, unread);
    const QByteArray alice = loginAs(QStringLiteral("alice"));
    const QByteArray bob = loginAs(QStringLiteral("bob"));
    for (const QString& step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        // value() gives an empty string for the single words "read" and "fetch", where at() would
        // be out of range.
        const QString uuid = words.value(1);
        QByteArray reply;
        if (words.at(0) == QLatin1String("post")) {
            reply = post(
                QStringLiteral("/messages/post?to=2&kind=user&type=text&data=41&uuid=%1&time=1").arg(uuid),
                QByteArray(), "multipart/form-data", alice);
        } else if (words.at(0) == QLatin1String("read")) {
            // Without a uuid the marker applies to the whole conversation.
            reply = post(QStringLiteral("/messages/read?with=1") + (uuid.isEmpty() ? "" : "&uuid=" + uuid),
                         QByteArray(), "multipart/form-data", bob);
        } else if (words.at(0) == QLatin1String("alice")) {
            reply = post(QStringLiteral("/messages/read?with=2&uuid=") + uuid, QByteArray(),
                         "multipart/form-data", alice);
        } else {
            // A fetch answers with messages and not with the short reply compared below, so it is
            // checked here and the comparison is skipped.
            QVERIFY(getJson(QStringLiteral("/messages?with=1"), bob).value(QStringLiteral("flag")).toBool());
            continue;
        }
        QCOMPARE(reply, QByteArray("{\"flag\":true}"));
    }
    // The list is used because asking for it leaves the unread state alone, while fetching the
    // messages would clear it. The conversation is listed even when nothing in it is unread.
    const QJsonObject entry = getJson(QStringLiteral("/conversations"), bob)
                                  .value(QStringLiteral("conversations"))
                                  .toArray()
                                  .at(0)
                                  .toObject();
    QCOMPARE(entry.value(QStringLiteral("id")).toString(), QStringLiteral("1"));
    QCOMPARE(entry.value(QStringLiteral("unread")).toInt(), unread.size());
    QStringList uuids;
    for (const QJsonValue& value : entry.value(QStringLiteral("unread_uuids")).toArray()) {
        uuids.append(value.toString());
    }
    // Compares the order as well as the contents: the uuids have to come in the order the messages
    // were posted.
    QCOMPARE(uuids, unread);
}

void TestDevOaServer::readMarkerRefusesBadArguments() {
    const QByteArray bob = loginAs(QStringLiteral("bob"));
    const QByteArray refused("{\"flag\":false,\"msg\":\"消息参数错误\"}");
    // No "with" parameter, so the marker names no conversation.
    QCOMPARE(post(QStringLiteral("/messages/read?uuid=a"), QByteArray(), "multipart/form-data", bob),
             refused);
    // A uuid of 129 characters is over the accepted length and gets the same refusal.
    QCOMPARE(post(QStringLiteral("/messages/read?with=1&uuid=") + QString(129, QLatin1Char('u')),
                  QByteArray(), "multipart/form-data", bob),
             refused);
    int status = 0;
    get(QStringLiteral("/messages/read?with=1"), QByteArray("not-a-session"), &status);
    QCOMPARE(status, 401);
}

void TestDevOaServer::groupMessagesReachMembersOnly() {
    const QByteArray alice = loginAs(QStringLiteral("alice"));
    // The member list names alice and bob and ends with a comma, so the empty entry after it must
    // do no harm. Both encoded values go in through one arg() call, which does not search inserted
    // text again, so the percent signs of the first value cannot be taken for place markers.
    post(QStringLiteral("/messages/post?to=%1&kind=group&type=groupgeneral&data=41&members=1,2,&groupname=%2")
             .arg(QString::fromLatin1(
                      QUrl::toPercentEncoding(QStringLiteral("1700000000@conference.127.0.0.1"))),
                  QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("项目组")))),
         QByteArray(), "multipart/form-data", alice);
    const QJsonArray bobs = getJson(QStringLiteral("/conversations"), loginAs(QStringLiteral("bob")))
                                .value(QStringLiteral("conversations"))
                                .toArray();
    QCOMPARE(bobs.size(), 1);
    QCOMPARE(bobs.at(0).toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("group"));
    QCOMPARE(bobs.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("项目组"));
    QCOMPARE(bobs.at(0).toObject().value(QStringLiteral("unread")).toInt(), 1);
    // Carol, uid 3, is not in the member list, so the group must not appear for her at all.
    QCOMPARE(getJson(QStringLiteral("/conversations"), loginAs(QStringLiteral("carol")))
                 .value(QStringLiteral("conversations"))
                 .toArray()
                 .size(),
             0);
}

void TestDevOaServer::signatureIsStoredAndLimited() {
    const QByteArray alice = loginAs(QStringLiteral("alice"));
    // The escapes are the UTF-8 bytes of 今天, followed by %20 for a space; the text must come back
    // decoded from /userinfo.
    QCOMPARE(getJson(QStringLiteral("/signature?text=%E4%BB%8A%E5%A4%A9%20ok"), alice)
                 .value(QStringLiteral("flag"))
                 .toBool(),
             true);
    QCOMPARE(getJson(QStringLiteral("/userinfo?uid=1"), alice)
                 .value(QStringLiteral("user"))
                 .toObject()
                 .value(QStringLiteral("signature"))
                 .toString(),
             QStringLiteral("今天 ok"));
    // 201 characters are over the limit. The default of true again demands an explicit refusal, as
    // it does for the unknown uid 99 below.
    QCOMPARE(getJson(QStringLiteral("/signature?text=") + QString(201, QLatin1Char('x')), alice)
                 .value(QStringLiteral("flag"))
                 .toBool(true),
             false);
    QCOMPARE(getJson(QStringLiteral("/userinfo?uid=99"), alice).value(QStringLiteral("flag")).toBool(true),
             false);
}

void TestDevOaServer::versionNeedsNoSession() {
    const QJsonObject object = getJson(QStringLiteral("/version")).value(QStringLiteral("object")).toObject();
    QCOMPARE(object.value(QStringLiteral("softVersionPCNO")).toString(), QStringLiteral("2020.01.15.1"));
    // The download address is built from the base URL, so this also checks that setBaseUrl() in
    // init() reached the service.
    QVERIFY(object.value(QStringLiteral("pcfilePath")).toString().startsWith(m_base));
}

void TestDevOaServer::groupPageEscapesNamesAndCallsTheClient() {
    const QByteArray alice = loginAs(QStringLiteral("alice"));
    int status = 0;
    // The page is opened as a browser would at first, with the session in the address and no
    // cookie. The room parameter decodes to "r<x>", a name that would become markup if it were
    // written out as it is.
    const QString page =
        QString::fromUtf8(get(QStringLiteral("/pages/groups?JSESSIONID1=%1&room=r%3Cx%3E&action=add")
                                  .arg(QString::fromLatin1(alice)),
                              QByteArray(), &status));
    QCOMPARE(status, 200);
    QVERIFY(page.contains(QStringLiteral("qwebchannel.js")));
    QVERIFY(page.contains(QStringLiteral("ADD_GROUPUSER_LIST")));
    // Bob's name with all four kinds of special characters replaced. The check after it makes sure
    // that the raw form does not appear somewhere else in the page too.
    QVERIFY(page.contains(QStringLiteral("&lt;b&gt;Bob&lt;/b&gt; &amp; &quot;co&quot;")));
    QVERIFY(!page.contains(QStringLiteral("<b>Bob")));
    QVERIFY(page.contains(QStringLiteral("r&lt;x&gt;")));
    QVERIFY(!page.contains(QStringLiteral("value=\"1\"")));  // not oneself
    get(QStringLiteral("/pages/groups?room=r"), QByteArray(), &status);
    QCOMPARE(status, 401);
}

// A page opened with the session in its address leaves the session as a cookie, so that the pages it
// links to (and addresses typed in the browser) are answered for the same user; a session named in the
// address wins over a cookie an earlier session left behind.
void TestDevOaServer::pagesKeepTheSessionInTheBrowser_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("cookieOf");  // whose session the cookie holds ("" none, "old" an ended one)
    QTest::addColumn<QString>("queryOf");   // whose session the address names
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shows");
    QTest::newRow("home by address") << "/pages/home"
                                     << ""
                                     << "alice" << 200 << "Alice，您好";
    QTest::newRow("notice by cookie") << "/pages/notice?id=2"
                                      << "alice"
                                      << "" << 200 << "办公楼空调检修安排";
    QTest::newRow("address wins") << "/pages/home"
                                  << "alice"
                                  << "carol" << 200 << "Carol，您好";
    QTest::newRow("ended cookie, new address") << "/pages/home"
                                               << "old"
                                               << "carol" << 200 << "Carol，您好";
    QTest::newRow("ended cookie alone") << "/pages/home"
                                        << "old"
                                        << "" << 401 << "会话已失效";
    // An empty text is contained in any page, so for this row the status alone is checked.
    QTest::newRow("unknown notice") << "/pages/notice?id=9"
                                    << "alice"
                                    << "" << 404 << "";
    QTest::newRow("attachment") << "/pages/attachment?id=3"
                                << "alice"
                                << "" << 200 << "新版 OA 使用说明";
}

void TestDevOaServer::pagesKeepTheSessionInTheBrowser() {
    QFETCH(QString, address);
    QFETCH(QString, cookieOf);
    QFETCH(QString, queryOf);
    QFETCH(int, status);
    QFETCH(QString, shows);
    // For "old" it logs bob in and out again and returns the id, so the cookie names a session
    // that did exist but has ended.
    const auto sessionOf = [this](const QString& who) {
        if (who != QLatin1String("old")) {
            return loginAs(who);
        }
        const QByteArray ended = loginAs(QStringLiteral("bob"));
        get(QStringLiteral("/logout"), ended);
        return ended;
    };
    QUrl url(m_base + address);
    const QByteArray named = queryOf.isEmpty() ? QByteArray() : sessionOf(queryOf);
    if (!named.isEmpty()) {
        // Starts from the query already in the address, so adding the session keeps parameters
        // such as "id=2".
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("JSESSIONID1"), QString::fromLatin1(named));
        url.setQuery(query);
    }
    QNetworkRequest request(url);
    const QByteArray cookie = cookieOf.isEmpty() ? QByteArray() : sessionOf(cookieOf);
    if (!cookie.isEmpty()) {
        request.setRawHeader("Cookie", "JSESSIONID1=" + cookie);
    }
    QNetworkReply* reply = m_network.get(request);
    int answered = 0;
    const QString body = QString::fromUtf8(finish(reply, &answered));
    QCOMPARE(answered, status);
    QVERIFY2(body.contains(shows), qPrintable(body.left(300)));
    if (status == 200) {
        // The cookie has to follow the session that answered: the one in the address if there is
        // one, otherwise the one the cookie already held.
        const QByteArray kept = named.isEmpty() ? cookie : named;
        QCOMPARE(reply->rawHeader("Set-Cookie"), "JSESSIONID1=" + kept + "; Path=/; HttpOnly");
    }
    // The file name is not ASCII, so it has to be sent in the extended form: the charset, two
    // quotes and then the percent-encoded UTF-8 bytes.
    if (address.startsWith(QLatin1String("/pages/attachment"))) {
        QCOMPARE(reply->rawHeader("Content-Disposition"),
                 "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(QStringLiteral("OA使用说明.txt")));
    }
}

void TestDevOaServer::sanitizedFileNames_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unix path") << "/home/u/report.pdf"
                               << "report.pdf";
    QTest::newRow("windows path") << "C:\\Users\\u\\报告.docx"
                                  << "报告.docx";
    QTest::newRow("climbing") << "../../etc/passwd"
                              << "passwd";
    // The leading dot is dropped, so the stored file is not a hidden one. The row below has
    // nothing but dots, nothing remains, and the fallback name "file" is used.
    QTest::newRow("hidden") << "/tmp/.bashrc"
                            << "bashrc";
    QTest::newRow("only dots") << ".."
                               << "file";
    QTest::newRow("empty") << ""
                           << "file";
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, "\x01b" would be the single character 0x1b. With the control characters and the
    // reserved ones removed, the letters a to h and ".txt" remain.
    QTest::newRow("control and reserved") << QStringLiteral(
                                                 "a\x01"
                                                 "b\nc<d>e:f|g?h*.txt")
                                          << "abcdefgh.txt";
    // The name of 304 characters is cut to 120, taken from the stem: 116 letters plus the 4 of
    // ".jpg".
    QTest::newRow("long keeps extension")
        << QString(300, QLatin1Char('n')) + ".jpg" << QString(116, QLatin1Char('n')) + ".jpg";
}

void TestDevOaServer::sanitizedFileNames() {
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QCOMPARE(devoa::sanitizeFileName(raw), expected);
}

void TestDevOaServer::malformedRequestsAreRefused() {
    // Sent as raw bytes, since QNetworkAccessManager would not produce such requests. 4294967297
    // is 2^32 + 1, which would pass as a length of 1 if it were cut to 32 bits. The last case is
    // well formed: two requests in one write must give two answers.
    const struct {
        QByteArray request;
        QByteArray answerStart;
        int answers;
    } cases[] = {
        {"GARBAGE\r\n\r\n", "HTTP/1.1 400", 1},
        {"POST /upload HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", "HTTP/1.1 413", 1},
        {"POST /upload HTTP/1.1\r\nContent-Length: 4294967297\r\n\r\n", "HTTP/1.1 413", 1},
        {"POST /upload HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400", 1},
        {"POST /upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 400", 1},
        {"GET /version HTTP/1.1\r\nHost: x\r\n\r\nGET /version HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200",
         2},
    };
    for (const auto& test : cases) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::ConnectedState, 5000);
        socket.write(test.request);
        QByteArray answer;
        // The answers can arrive in pieces, so what was read is added up until the expected number
        // of status lines is there.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).count(test.answerStart) == test.answers, 5000);
        QVERIFY2(answer.startsWith(test.answerStart), answer.constData());
    }
}

// A folder that does not exist gives an empty list, just like an empty one, so comparing with an
// empty list holds whether or not the server ever made the folder.
QStringList TestDevOaServer::leftOver(const QString& folder) const {
    return QDir(m_data->path() + QLatin1Char('/') + folder)
        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

void TestDevOaServer::largeUploadIsSpooledStoredAndCleanedUp() {
    QByteArray content;
    // The shift is done before the comparison, so the content grows to at least 9 MiB. Each round
    // adds the start of a delimiter with a growing piece of the boundary; the remainder is smaller
    // than the boundary's length, so a complete one never occurs.
    for (int i = 0; content.size() < 9 << 20; ++i) {
        content += QByteArray::number(i) + "\r\n--" + kBoundary.left(i % kBoundary.size()) + '\0';
    }
    const QByteArray session = loginAs(QStringLiteral("alice"));
    const QByteArray replyBody =
        post(QStringLiteral("/upload?kind=img"), clientUploadBody(QStringLiteral("/tmp/big.bin"), content),
             "multipart/form-data; boundary=" + kBoundary, session);
    const QJsonObject reply = QJsonDocument::fromJson(replyBody).object();
    QCOMPARE(reply.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    QCOMPARE(qint64(reply.value(QStringLiteral("file_size")).toDouble()), qint64(content.size()));
    // The upload claims to be a picture, but the content is none, so no height may be reported.
    QVERIFY(!reply.contains(QStringLiteral("file_height")));
    // Shows that the body went through a file. The login has no body, so the upload is the single
    // entry, and by the time of the answer its file has to be gone.
    QCOMPARE(m_bodyFiles.size(), 1);
    QVERIFY(!QFile::exists(m_bodyFiles.first()));
    QCOMPARE(leftOver(QStringLiteral("incoming")), QStringList());
    const QString url = reply.value(QStringLiteral("file_url")).toString();
    QVERIFY(get(url.mid(m_base.size())) == content);
}

void TestDevOaServer::spooledBodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("missingBytes");  // the client hangs up this many bytes short of Content-Length
    QTest::addColumn<QByteArray>("pipelined");
    QTest::addColumn<QByteArrayList>("answers");  // a text each answer holds, in order
    QTest::addColumn<int>("storedFiles");

    const QByteArray content(20000, 'x');
    const QByteArray whole = clientUploadBody(QStringLiteral("/tmp/a.bin"), content);
    const QByteArray noFile = "\"no file part\"";
    // Puts 70000 bytes of extra header into the file part, so that its headers alone go beyond
    // what the parser accepts; the body around it stays well formed.
    QByteArray longHeader = whole;
    longHeader.replace("Content-Type: multipart/form-data\r\n",
                       "X-Padding: " + QByteArray(70000, 'p') + "\r\nContent-Type: multipart/form-data\r\n");

    QTest::newRow("complete") << whole << 0 << QByteArray() << QByteArrayList{"\"status\":\"ok\""} << 1;
    // The client promises 1000 bytes more than it sends, so the request is never complete: no
    // answer is expected and nothing may be stored.
    QTest::newRow("cut short") << whole << 1000 << QByteArray() << QByteArrayList() << 0;
    QTest::newRow("no delimiter") << QByteArray(30000, '-') << 0 << QByteArray() << QByteArrayList{noFile}
                                  << 0;
    // Ends right after the last content byte. The HTTP request is complete, as Content-Length fits
    // this shorter body, but the part has no closing delimiter and must not be stored as a file.
    QTest::newRow("file part never closed") << whole.left(whole.indexOf(content) + content.size()) << 0
                                            << QByteArray() << QByteArrayList{noFile} << 0;
    QTest::newRow("part header too long") << longHeader << 0 << QByteArray() << QByteArrayList{noFile} << 0;
    QTest::newRow("pipelined request after the body")
        << whole << 0 << QByteArray("GET /version HTTP/1.1\r\nHost: x\r\n\r\n")
        << QByteArrayList{"\"status\":\"ok\"", "softVersionPCNO"} << 1;
}

void TestDevOaServer::spooledBodies() {
    QFETCH(QByteArray, body);
    QFETCH(int, missingBytes);
    QFETCH(QByteArray, pipelined);
    QFETCH(QByteArrayList, answers);
    QFETCH(int, storedFiles);

    // At 4096 bytes, bodies of 20000 and more are written to disk, so every row tests the path
    // that large uploads take.
    m_server->setSpoolThreshold(4096);
    const QByteArray session = loginAs(QStringLiteral("alice"));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::ConnectedState, 5000);
    socket.write("POST /upload?kind=file HTTP/1.1\r\nHost: x\r\nCookie: JSESSIONID1=" + session +
                 "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary + "\r\nContent-Length: " +
                 QByteArray::number(body.size() + missingBytes) + "\r\n\r\n" + body + pipelined);
    if (missingBytes > 0) {
        // All bytes have to leave the socket before it is closed, so that the server sees a body
        // cut short at the intended place.
        QTRY_COMPARE_WITH_TIMEOUT(socket.bytesToWrite(), qint64(0), 5000);
        socket.disconnectFromHost();
        // A full round trip on another connection shows that the server still works after the
        // hang-up, and gives it time to notice; only then is it certain that the socket received
        // nothing.
        QCOMPARE(getJson(QStringLiteral("/version")).isEmpty(), false);
        QCOMPARE(socket.readAll(), QByteArray());
    } else {
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).count("HTTP/1.1 ") == answers.size(), 5000);
        // Each search starts where the last text was found, so the answers have to come in the
        // order of the requests.
        int at = 0;
        for (const QByteArray& answer : answers) {
            at = received.indexOf(answer, at);
            QVERIFY2(at >= 0, received.constData());
        }
        // One body was spooled: the upload's. The pipelined GET has none and must not have been
        // taken for part of it.
        QCOMPARE(m_bodyFiles.size(), 1);
    }
    // Polled, because after a hang-up the spool file is removed when the server gets to it, which
    // may be later than this point.
    QTRY_COMPARE_WITH_TIMEOUT(leftOver(QStringLiteral("incoming")), QStringList(), 5000);
    QCOMPARE(leftOver(QStringLiteral("files")).size(), storedFiles);
}

void TestDevOaServer::spoolFolderThatCannotBeMadeIsAServerError() {
    // A plain file stands where a folder would be needed, so no folder can be created beneath it.
    QFile blocker(m_data->path() + QStringLiteral("/not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    m_server->setSpoolFolder(blocker.fileName() + QStringLiteral("/incoming"));
    m_server->setSpoolThreshold(4096);
    const QByteArray body = clientUploadBody(QStringLiteral("/tmp/a.bin"), QByteArray(20000, 'x'));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::ConnectedState, 5000);
    // The request names no session, yet 500 is expected and not 401: the body cannot be taken in,
    // so the request fails before the service could judge it.
    socket.write("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\n\r\n" + body);
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\r\n\r\n"), 5000);
    QVERIFY2(answer.startsWith("HTTP/1.1 500"), answer.constData());
    QCOMPARE(leftOver(QStringLiteral("files")), QStringList());
}

void TestDevOaServer::multipartFindsDelimitersAcrossBlockEdges() {
    const int block = 1 << 20;
    // Goes through 211 sizes from 1048376 to 1048586 bytes, moving the delimiter behind the
    // content by one byte each time, so that it is split at a different place when the data is
    // read in blocks.
    for (int size = block - 200; size <= block + 10; ++size) {
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i) {
            // The content repeats dash, CR, LF, so every third byte begins something like a
            // delimiter: CRLF and one dash, but never the second dash.
            content[i] = char("-\r\n"[i % 3]);
        }
        QByteArray body = clientUploadBody(QStringLiteral("/tmp/edge.bin"), content);
        QBuffer buffer(&body);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const QList<devoa::FormPart> parts = devoa::parseMultipart(buffer, kBoundary);
        QCOMPARE(parts.size(), 5);
        const devoa::FormPart& file = parts.at(3);
        QCOMPARE(file.name, QByteArray("file"));
        QCOMPARE(file.dataSize, qint64(size));
        // A part gives the place of its data within the body and not a copy, so offset and size
        // are checked by cutting the content out of the body again.
        QVERIFY2(body.mid(int(file.dataOffset), size) == content, qPrintable(QString::number(size)));
        QCOMPARE(parts.at(4).name, QByteArray("upload"));
    }
}

void TestDevOaServer::downloadIsStreamedBeforeThePipelinedRequest() {
    QByteArray content(6 << 20, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i) {
        // The first term repeats every 256 bytes; the second moves the pattern on by one every
        // 4096. A block that was lost, doubled or swapped during streaming therefore changes the
        // content and does not go unnoticed.
        content[i] = char(i * 7 + i / 4096);
    }
    const QJsonObject reply =
        QJsonDocument::fromJson(
            post(QStringLiteral("/upload?kind=file"), clientUploadBody(QStringLiteral("/tmp/s.bin"), content),
                 "multipart/form-data; boundary=" + kBoundary, loginAs(QStringLiteral("alice"))))
            .object();
    const QByteArray path = reply.value(QStringLiteral("file_url")).toString().mid(m_base.size()).toLatin1();
    QVERIFY(path.startsWith("/files/"));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::ConnectedState, 5000);
    // Both requests go out in one write, so the second is already waiting while the 6 MiB of the
    // first answer are being sent.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\nGET /version HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray received;
    // This text comes from the second answer, so once it is there the first has arrived in full.
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains("softVersionPCNO"), 10000);
    const int bodyStart = received.indexOf("\r\n\r\n") + 4;
    QVERIFY(received.left(bodyStart).contains("Content-Length: " + QByteArray::number(content.size())));
    QVERIFY(received.mid(bodyStart, content.size()) == content);
    // The next status line has to follow the last content byte directly. If the second answer had
    // been sent too early, the comparison above would already have failed.
    QVERIFY(received.mid(bodyStart + content.size()).startsWith("HTTP/1.1 200 OK"));
}

namespace {

// A request straight to a service, without the HTTP server.
devoa::HttpResponse call(devoa::OaService& service, const QString& pathAndQuery, const QByteArray& session) {
    const QUrl url(QStringLiteral("http://127.0.0.1") + pathAndQuery);
    devoa::HttpRequest request;
    request.method = "GET";
    request.target = pathAndQuery.toUtf8();
    request.path = url.path().toUtf8();
    request.query = QUrlQuery(url.query());
    if (!session.isEmpty()) {
        request.headers.append({"Cookie", "JSESSIONID1=" + session});
    }
    return service.handle(request);
}

// Gives text in the form the archive keeps it, UTF-8 bytes in hex, so "A" becomes "41".
QString hexText(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toHex());
}

}  // namespace

void TestDevOaServer::scaleOrganisationIsServed_data() {
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("conversations");
    QTest::addColumn<int>("archive");
    // The smaller of the first two numbers, as each conversation needs a user of its own: 5 users
    // and 10 conversations give 5.
    QTest::addColumn<int>("listed");  // conversations in the list
    QTest::newRow("archive over one page") << 50 << 10 << 450 << 10;
    QTest::newRow("archive under one page") << 20 << 3 << 7 << 3;
    QTest::newRow("more conversations than users") << 5 << 10 << 300 << 5;
    QTest::newRow("users only") << 30 << 0 << 100 << 0;
}

void TestDevOaServer::scaleOrganisationIsServed() {
    QFETCH(int, users);
    QFETCH(int, conversations);
    QFETCH(int, archive);
    QFETCH(int, listed);
    m_service->addScaleOrganisation(devoa::ScaleOrganisation{users, conversations, archive});
    const QByteArray alice = loginAs(QStringLiteral("alice"));

    const QJsonArray userList =
        getJson(QStringLiteral("/users"), alice).value(QStringLiteral("users")).toArray();
    // The three accounts of initTestCase() come first. With 50 generated users the list has 53
    // entries; the first new one has uid 4 and the last is named 用户53.
    QCOMPARE(userList.size(), 3 + users);
    QCOMPARE(userList.at(3).toObject().value(QStringLiteral("uid")).toString(), QStringLiteral("4"));
    QCOMPARE(userList.last().toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("用户%1").arg(3 + users));
    // Generated users are there to be listed and written to; an empty password must not let anyone
    // log in as one.
    QVERIFY(getJson(QStringLiteral("/login?user=user4&password=")).value(QStringLiteral("flag")) == false);

    const QJsonArray list =
        getJson(QStringLiteral("/conversations"), alice).value(QStringLiteral("conversations")).toArray();
    QCOMPARE(list.size(), listed);
    for (const QJsonValue& entry : list) {
        QCOMPARE(entry.toObject().value(QStringLiteral("unread")).toInt(), 0);
    }
    if (listed == 0) {
        return;
    }
    // Newest first: the short conversations, then the long one with its last message.
    const QJsonObject longEntry = list.last().toObject();
    QCOMPARE(longEntry.value(QStringLiteral("id")).toString(), QStringLiteral("4"));
    QCOMPARE(longEntry.value(QStringLiteral("last_data")).toString(),
             hexText(QStringLiteral("消息 %1").arg(archive)));
    // The short conversations belong to the uids from 5 up to 3 + listed, and the highest is the
    // newest: with 10 listed, uid 13 comes first and uid 4 last.
    if (listed > 1) {
        QCOMPARE(list.first().toObject().value(QStringLiteral("id")).toString(), QString::number(3 + listed));
    }

    // The archive in pages of at most 200, newest messages, oldest first.
    const QJsonArray page =
        getJson(QStringLiteral("/messages?with=4"), alice).value(QStringLiteral("messages")).toArray();
    QCOMPARE(page.size(), qMin(200, archive));
    QCOMPARE(page.last().toObject().value(QStringLiteral("data")).toString(),
             hexText(QStringLiteral("消息 %1").arg(archive)));
    // With 450 messages the page holds the last 200, so it starts at 450 - 200 + 1 = 251. With 7
    // messages it holds them all and starts at 1.
    QCOMPARE(page.first().toObject().value(QStringLiteral("data")).toString(),
             hexText(QStringLiteral("消息 %1").arg(archive - page.size() + 1)));
    QCOMPARE(page.first().toObject().value(QStringLiteral("fromName")).toString().isEmpty(), false);
    const QJsonArray small = getJson(QStringLiteral("/messages?with=4&limit=5"), alice)
                                 .value(QStringLiteral("messages"))
                                 .toArray();
    QCOMPARE(small.size(), qMin(5, archive));
    if (listed > 1) {
        const QJsonArray other =
            getJson(QStringLiteral("/messages?with=5"), alice).value(QStringLiteral("messages")).toArray();
        QCOMPARE(other.size(), 1);
        QCOMPARE(other.at(0).toObject().value(QStringLiteral("data")).toString(),
                 hexText(QStringLiteral("你好 1")));
    }
}

void TestDevOaServer::scaleOrganisationIsTheSameEveryTime() {
    // 40 conversations cover the uids 4 to 43, so the queries below for 4 and 20 reach the long
    // one and a short one.
    const devoa::ScaleOrganisation scale{400, 40, 1000};
    QByteArray replies[2];
    for (QByteArray& reply : replies) {
        devoa::ServiceConfig config;
        config.dataFolder = m_data->path();
        config.accounts = m_accounts;
        devoa::OaService service(config);
        service.addScaleOrganisation(scale);
        const QJsonObject login =
            QJsonDocument::fromJson(
                call(service, QStringLiteral("/login?user=alice&password=alice-pw"), {}).body)
                .object();
        // The session id differs between logins, so the login reply is used for this and left out
        // of the compared text.
        const QByteArray session = login.value(QStringLiteral("JSESSIONID1")).toString().toLatin1();
        QVERIFY(!session.isEmpty());
        for (const char* path : {"/users", "/conversations", "/messages?with=4", "/messages?with=20"}) {
            const devoa::HttpResponse response = call(service, QString::fromLatin1(path), session);
            QCOMPARE(response.status, 200);
            reply += response.body + '\n';
        }
    }
    // Two empty results would be equal too, so the replies must have some size before comparing
    // them says anything.
    QVERIFY(replies[0].size() > 10000);
    QCOMPARE(replies[0], replies[1]);
}

void TestDevOaServer::archivePagesReachBackToTheStart_data() {
    QTest::addColumn<int>("archive");
    QTest::addColumn<int>("limit");
    // 450 messages at 64 a page make 7 full pages, 448 messages, and a last one of 2. With 400 at
    // 200 the second page is full and takes the archive to its start, so a third request has to
    // come back empty.
    QTest::newRow("last page short") << 450 << 64;
    QTest::newRow("last page full") << 400 << 200;
    QTest::newRow("one page") << 7 << 50;
}

// Each page asks for the messages before the oldest one received; together they are the whole
// conversation once, in order.
void TestDevOaServer::archivePagesReachBackToTheStart() {
    QFETCH(int, archive);
    QFETCH(int, limit);
    m_service->addScaleOrganisation(devoa::ScaleOrganisation{20, 3, archive});
    const QByteArray alice = loginAs(QStringLiteral("alice"));
    const QString base = QStringLiteral("/messages?with=4&limit=%1").arg(limit);

    QStringList uuids;
    QString before;
    // The bound ends the loop even if the server kept returning the same page. For 450 and 64 it
    // allows 9 requests, enough for the 8 pages and the empty one after them.
    for (int request = 0; request <= archive / limit + 1; ++request) {
        const QString query = before.isEmpty() ? base : base + QStringLiteral("&before=") + before;
        const QJsonArray page = getJson(query, alice).value(QStringLiteral("messages")).toArray();
        QVERIFY(page.size() <= limit);
        QStringList pageUuids;
        for (const QJsonValue& item : page) {
            pageUuids << item.toObject().value(QStringLiteral("uuid")).toString();
        }
        // Every page is older than those before it, so it goes in front.
        uuids = pageUuids + uuids;
        if (page.isEmpty()) {
            break;
        }
        // Pages are sorted oldest first, so the first uuid is the mark for the next request. That
        // message itself must not come again, or the total below would be too high.
        before = pageUuids.first();
    }
    QCOMPARE(uuids.size(), archive);
    for (int i = 0; i < archive; ++i) {
        QCOMPARE(uuids.at(i), QStringLiteral("scale-%1").arg(i));
    }

    // No page before a message of someone else's conversation, or one the archive does not hold.
    for (const QString& before : {QStringLiteral("scale-%1").arg(archive), QStringLiteral("unknown")}) {
        QCOMPARE(getJson(base + QStringLiteral("&before=") + before, alice)
                     .value(QStringLiteral("messages"))
                     .toArray()
                     .size(),
                 0);
    }
}

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp and not in
// a header.
BRIMLO_TEST_MAIN(TestDevOaServer)
#include "tst_devoaserver.moc"
