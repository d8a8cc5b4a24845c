/*
 * Checks uploads from the bytes the server receives to the signals the client sends out. Most
 * tests go through the ChatTransferFile singleton, which passes on the signals of an upload;
 * others drive a ChatTransferFileThread directly to see when it releases itself. Each test gets a
 * new local server and a cleared dialog recorder from init(), sets a route, starts the upload and
 * waits in the event loop for a signal. The singleton lives on between tests, so a setting changed
 * on it has to be put back.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include "app/translator.h"
#include "local/dialogs.h"
#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/hostilehttpserver.h"
#include "support/logcapture.h"
#include "support/recordingdialogs.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/chattransferfile.h"
#include "transfer/chattransferfilethread.h"

// Needed for a FakeOaReply to be stored in a QVariant, which is how addColumn and QFETCH carry it
// in failedUploadIsReported.
Q_DECLARE_METATYPE(FakeOaReply)

namespace {

// Both the Content-Type header and the body separators are checked against this one value; in the
// body, two more dashes stand before it.
const QByteArray kBoundary = "--------------------------------------adf70as00sd0fsf";

// Opening with WriteOnly empties a file of the same name, so a test can reuse a name. The file is
// closed on return, so its content is complete before the upload reads it.
QString writeFile(const QString& name, const QByteArray& content) {
    const QString path = testenv::home() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// The body the server must see, written out line by line.
QByteArray expectedBody(const QString& path, const QByteArray& content) {
    const QByteArray d = "--" + kBoundary;
    // Each part is a separator, its headers, an empty line and the value. The filename field
    // carries the full path in UTF-8, not just the last name.
    QList<QByteArray> lines = {
        d,
        "Content-Disposition: form-data; name=\"DEST_UID\"",
        "",
        "1",
        d,
        "Content-Disposition: form-data; name=\"DURATION\"",
        "",
        "0",
        d,
        "Content-Disposition: form-data; name=\"UPLOAD_MODE\"",
        "",
        "0",
        d,
        "Content-Disposition: form-data; name=\"file\"; filename=\"" + path.toUtf8() + "\"",
        "Content-Type: multipart/form-data",
        "",
        content,
        d,
        "Content-Disposition: form-data; name=\"upload\"",
        "",
        "1",
        d + "--"};
    QByteArray body;
    for (const QByteArray& line : lines) {
        // The closing separator gets a line end as well. Leaving it out would make the body two
        // bytes shorter than the Content-Length that the tests expect.
        body += line + "\r\n";
    }
    return body;
}

// How many of this process's open files are the file at path.
int openHandlesTo(const QString& path) {
    // The links in /proc hold resolved paths, so the path is resolved too; otherwise a home folder
    // reached through a link would never match.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& entry :
         QDir(QStringLiteral("/proc/self/fd"))
             .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // Linux shows each open descriptor as a link, and the comparison adds 0 or 1, so a file
        // opened twice counts as 2.
        count += entry.symLinkTarget() == target;
    }
    return count;
}

}  // namespace

class TestUpload : public QObject {
    Q_OBJECT
private slots:
    // A new server for each test means that routes are empty and requestCount() starts at zero,
    // which the tests with exact counts rely on.
    void init() {
        m_server = new FakeOaServer(this);
        QVERIFY(m_server->start());
        Dialogs::install(&m_dialogs);
        m_dialogs.clear();
    }
    void cleanup() {
        Dialogs::install(nullptr);
        // The server has this object as its parent, but that would keep it until the whole class
        // is done; deleting it here closes its port before the next test.
        delete m_server;
    }

    void smallFileBodyHeadersAndCookie() {
        const QString path = writeFile(QStringLiteral("a.txt"), "abc");
        m_server->setRoute("/upload", FakeOaReply::json(R"({"status":"ok","file_name":"a.txt"})"));
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        // The spy must be connected before start(), so that no signal of the upload can be missed.
        QSignalSpy replies(facade, &ChatTransferFile::sigReplyMessage);
        QVERIFY(facade->start(m_server->url(QStringLiteral("/upload?uid=57&x=1")), path,
                              QStringLiteral("ABC123def"), QStringLiteral("upload-7")));
        QTRY_COMPARE(replies.count(), 1);

        QCOMPARE(m_server->requestCount(), 1);
        const FakeOaRequest request = m_server->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/upload?uid=57&x=1"));
        const QByteArray expected = expectedBody(path, "abc");
        QCOMPARE(request.body, expected);
        // The expected body has 22 lines: four fields of 4 lines, the file part with 5 and the
        // closing separator, each ended by one CRLF. The content "abc" adds none of its own.
        QCOMPARE(request.body.count("\r\n"), 22);
        QCOMPARE(request.header("Content-Length"), QByteArray::number(expected.size()));
        QCOMPARE(request.header("Content-Type"), "multipart/form-data; boundary=" + kBoundary);
        QCOMPARE(request.header("Cookie"), QByteArray("JSESSIONID1=ABC123def"));
        // header() gives a single value, so the whole list is counted, ignoring case, to show that
        // Content-Length isn't sent twice.
        int lengthHeaders = 0;
        for (const auto& header : request.headers) {
            lengthHeaders += header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        QCOMPARE(lengthHeaders, 1);

        // The arguments are the message type, a zero, the reply text as the server sent it, the
        // caller's id and the file path. The id lets a caller tell several uploads apart.
        const QList<QVariant> reply = replies.takeFirst();
        QCOMPARE(reply.at(0).toInt(), 1);
        QCOMPARE(reply.at(1).toInt(), 0);
        QCOMPARE(reply.at(2).toString(), QStringLiteral(R"({"status":"ok","file_name":"a.txt"})"));
        QCOMPARE(reply.at(3).toString(), QStringLiteral("upload-7"));
        QCOMPARE(reply.at(4).toString(), path);
    }

    void largeFileStreamedUnchanged() {
        QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (int i = 0; i < content.size(); ++i) {
            // The low byte of i * 131 repeats every 256 bytes. Mixing in i >> 9 changes the
            // pattern every 512 bytes, so two neighbouring blocks differ and a block sent twice or
            // left out between them shows up.
            content[i] = char((i * 131) ^ (i >> 9));
        }
        // Chinese characters, a space and quotes in one name check that the path is written into
        // the part header and returned in the signals unchanged.
        const QString path = writeFile(QStringLiteral("大文件 \"x\".bin"), content);
        m_server->setRoute("/upload", FakeOaReply::json(R"({"status":"ok"})"));
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        QSignalSpy replies(facade, &ChatTransferFile::sigReplyMessage);
        QSignalSpy progress(facade, &ChatTransferFile::sigSendFileData);
        facade->start(m_server->url(QStringLiteral("/upload")), path, QStringLiteral("s"),
                      QStringLiteral("u"));
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 20000);
        const FakeOaRequest request = m_server->lastRequest();
        const QByteArray expected = expectedBody(path, content);
        QCOMPARE(request.bodySize, qint64(expected.size()));
        QVERIFY(request.body == expected);
        QCOMPARE(request.header("Content-Length"), QByteArray::number(expected.size()));

        QVERIFY(!progress.isEmpty());
        for (const QList<QVariant>& report : progress) {
            QVERIFY(report.at(0).toLongLong() > 0);
            // The total is the size of the whole multipart body and not of the file, so it is
            // greater than the 3145745 bytes of content.
            QCOMPARE(report.at(1).toLongLong(), qlonglong(expected.size()));
            QCOMPARE(report.at(2).toString(), QStringLiteral("u"));
            QCOMPARE(report.at(3).toString(), path);
        }
        // The last report must reach the total, or a progress bar fed by it would stop short of
        // the end.
        QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(expected.size()));
    }

    void replyClassification_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expectedType");  // -1: nothing emitted
        QTest::newRow("picture") << 200 << QByteArray(R"({"status":"ok","file_height":"480"})") << 2;
        QTest::newRow("voice") << 200 << QByteArray(R"({"status":"ok","voice_time":"3"})") << 3;
        QTest::newRow("file") << 200 << QByteArray(R"({"status":"ok","file_size":"3"})") << 1;
        // With both keys present the picture type is chosen, although voice_time stands first in
        // the text.
        QTest::newRow("picture-and-voice")
            << 200 << QByteArray(R"({"voice_time":1,"status":"ok","file_height":2})") << 2;
        // The status is compared with its case, so "OK" gives no reply even though file_height is
        // there.
        QTest::newRow("status-upper-case") << 200 << QByteArray(R"({"status":"OK","file_height":1})") << -1;
        QTest::newRow("status-number") << 200 << QByteArray(R"({"status":1})") << -1;
        QTest::newRow("status-missing") << 200 << QByteArray(R"({"file_height":1})") << -1;
        QTest::newRow("status-failed") << 200 << QByteArray(R"({"status":"fail"})") << -1;
        QTest::newRow("array") << 200 << QByteArray(R"([{"status":"ok"}])") << -1;
        QTest::newRow("not-json") << 200 << QByteArray("<html>error</html>") << -1;
        QTest::newRow("empty") << 200 << QByteArray() << -1;
        // The explicit length covers 15 bytes of JSON, the NUL and 4 bytes of tail. Without it the
        // array would end at the NUL and hold a good reply.
        QTest::newRow("nul-inside") << 200 << QByteArray("{\"status\":\"ok\"}\0tail", 20) << -1;
        // The body decides, not the HTTP status: a 500 with status "ok" still counts as a plain
        // file.
        QTest::newRow("http-error-page-with-ok") << 500 << QByteArray(R"({"status":"ok"})") << 1;
    }
    void replyClassification() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, expectedType);
        FakeOaReply reply = FakeOaReply::json(body);
        reply.status = status;
        m_server->setRoute("/upload", reply);
        if (body.startsWith('[')) {
            // The text has to match the logged message letter for letter, its spelling included.
            // QtTest also fails the row if the message never comes, so it is announced for the
            // array row alone.
            QTest::ignoreMessage(QtDebugMsg, "error, shoud json object");
        }
        // Created with new and never deleted here, because a started worker releases itself. After
        // start() the test looks at the spies and no longer touches the pointer.
        auto* worker = new ChatTransferFileThread();
        QSignalSpy replies(worker, &ChatTransferFileThread::sigReplyMessage);
        QSignalSpy destroyed(worker, &QObject::destroyed);
        worker->setStrJessionId(QStringLiteral("s"));
        worker->setPostFilePath(writeFile(QStringLiteral("c.txt"), "c"));
        worker->setServerAddr(m_server->url(QStringLiteral("/upload")));
        worker->setUserid(QStringLiteral("id"));
        QVERIFY(worker->start());
        // The worker releases itself once the reply has been handled.
        QTRY_COMPARE(destroyed.count(), 1);
        // The worker is already gone at this point, so no late signal can follow and a count of 0
        // is final.
        if (expectedType < 0) {
            QCOMPARE(replies.count(), 0);
        } else {
            QCOMPARE(replies.count(), 1);
            QCOMPARE(replies.first().at(0).toInt(), expectedType);
            QCOMPARE(replies.first().at(2).toString(), QString::fromUtf8(body));
        }
    }

    // A dropped connection must not produce a reply signal, but the worker still has to release
    // itself, or each failed upload would leave one behind.
    void deadServerGivesNoSignal() {
        m_server->setRoute("/upload", FakeOaReply::dropped());
        auto* worker = new ChatTransferFileThread();
        QSignalSpy replies(worker, &ChatTransferFileThread::sigReplyMessage);
        QSignalSpy destroyed(worker, &QObject::destroyed);
        worker->setPostFilePath(writeFile(QStringLiteral("d.txt"), "d"));
        worker->setServerAddr(m_server->url(QStringLiteral("/upload")));
        QVERIFY(worker->start());
        QTRY_COMPARE(destroyed.count(), 1);
        QCOMPARE(replies.count(), 0);
    }

    // The server takes the whole request and never answers: the upload fails at the idle limit, and its
    // connection and file are closed; a cancel does the same at once.
    void silentServerEndsTheUpload_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("idle-limit") << false;
        QTest::newRow("cancelled") << true;
    }
    void silentServerEndsTheUpload() {
        QFETCH(bool, cancel);
        HostileHttpServer silent(HostileHttpServer::Mode::Silent);
        QVERIFY(silent.start());
        // The content is large enough for the file to be still in use while bytes arrive. The
        // request adds headers and form fields, so the server's count can rise above 300000.
        const QByteArray content(300000, 'q');
        const QString path = writeFile(QStringLiteral("silent.bin"), content);
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        // The cancel row gets a minute, so the idle limit can't end the upload before the cancel
        // does; the other row gets half a second to keep the test short.
        facade->setStallTimeout(cancel ? 60000 : 500);
        QSignalSpy replies(facade, &ChatTransferFile::sigReplyMessage);
        QSignalSpy failed(facade, &ChatTransferFile::sigUploadFailed);
        QSignalSpy cancelled(facade, &ChatTransferFile::sigUploadCancelled);
        facade->start(silent.url(QStringLiteral("/upload")), path, QStringLiteral("s"),
                      QStringLiteral("up-1"));
        QTRY_VERIFY(silent.bytesReceived() > content.size());
        // Shows that file and connection really are open at this point; without it the zeros
        // checked later would prove nothing.
        QCOMPARE(openHandlesTo(path), 1);
        QCOMPARE(silent.openConnections(), 1);
        if (cancel) {
            // Another upload's id is refused and leaves this one running, which the successful
            // cancel on the next line confirms.
            QVERIFY(!facade->cancelUpload(QStringLiteral("up-2")));
            QVERIFY(facade->cancelUpload(QStringLiteral("up-1")));
            // The cancel signal is counted without waiting, so it has to be sent before
            // cancelUpload() returns.
            QCOMPARE(cancelled.count(), 1);
            QCOMPARE(cancelled.first(), (QList<QVariant>{QStringLiteral("up-1"), path}));
            // The upload has left the facade's list by now, so cancelling it again finds nothing
            // and returns false.
            QVERIFY(!facade->cancelUpload(QStringLiteral("up-1")));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
            QCOMPARE(failed.first(), (QList<QVariant>{QStringLiteral("up-1"), path}));
        }
        QTRY_COMPARE(silent.openConnections(), 0);
        QCOMPARE(openHandlesTo(path), 0);
        // Gives a late or doubled signal time to arrive, so that the counts below show exactly one
        // outcome: failed or cancelled, never both and never a reply.
        QTest::qWait(50);
        QCOMPARE(replies.count(), 0);
        QCOMPARE(failed.count(), cancel ? 0 : 1);
        QCOMPARE(cancelled.count(), cancel ? 1 : 0);
        // The facade is shared by all tests, and a limit of 500 ms would otherwise stay in force
        // for the uploads that follow.
        facade->setStallTimeout(60000);
    }

    void failedUploadIsReported_data() {
        QTest::addColumn<FakeOaReply>("reply");
        QTest::newRow("dropped") << FakeOaReply::dropped();
        // Here the 500 comes with a page that isn't JSON, so it fails on its body; the same status
        // with an "ok" body counts as a success in replyClassification.
        QTest::newRow("error-page") << FakeOaReply::withStatus(500, "Internal Server Error",
                                                               "<html>oops</html>");
        QTest::newRow("status-not-ok") << FakeOaReply::json(R"({"status":"full"})");
    }
    void failedUploadIsReported() {
        QFETCH(FakeOaReply, reply);
        m_server->setRoute("/upload", reply);
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        QSignalSpy replies(facade, &ChatTransferFile::sigReplyMessage);
        QSignalSpy failed(facade, &ChatTransferFile::sigUploadFailed);
        const QString path = writeFile(QStringLiteral("f.txt"), "f");
        facade->start(m_server->url(QStringLiteral("/upload")), path, QStringLiteral("s"),
                      QStringLiteral("u-f"));
        QTRY_COMPARE(failed.count(), 1);
        // The failure names the id and the path, which is what a caller needs to mark the right
        // upload as failed.
        QCOMPARE(failed.first(), (QList<QVariant>{QStringLiteral("u-f"), path}));
        QCOMPARE(replies.count(), 0);
    }

    // A hostile reply cannot make the client hold more than the reply limit: the upload fails as any
    // failed upload does, and the worker is released. A large reply under the limit still counts, logged only
    // in part.
    void hostileReplies_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("gzip bomb") << "gzip-bomb" << false;
        QTest::newRow("50 MiB reply") << "large" << false;
        QTest::newRow("endless body without length") << "endless" << false;
        QTest::newRow("1 MiB reply under the limit") << "under-limit" << true;
    }
    void hostileReplies() {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        // Each body opens as a good reply would, so a refusal has to come from its size and not
        // from its content.
        const QByteArray okHead = "{\"status\":\"ok\",\"pad\":\"";
        QTcpServer endless;
        QString address = m_server->url(QStringLiteral("/upload"));
        QByteArray acceptedBody;
        if (kind == "gzip-bomb") {
            FakeOaReply reply =
                FakeOaReply::json(testfiles::gzipped(okHead + QByteArray(64 << 20, ' ') + "\"}"));
            // Without this header the client would take the packed bytes as they are and not
            // unpack them.
            reply.headers << qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip"));
            m_server->setRoute("/upload", reply);
        } else if (kind == "large" || kind == "under-limit") {
            // The limit lies between these two sizes. The accepted body has 22 bytes of opening,
            // 1048576 of padding and 2 of closing, 1048600 in all.
            acceptedBody = okHead + QByteArray(kind == "large" ? 50 << 20 : 1 << 20, 'x') + "\"}";
            m_server->setRoute("/upload", FakeOaReply::json(acceptedBody));
        } else {
            QVERIFY(endless.listen(QHostAddress::LocalHost));
            connect(&endless, &QTcpServer::newConnection, this, [&endless, okHead] {
                QTcpSocket* socket = endless.nextPendingConnection();
                // The timer belongs to the socket and goes away with it; it is also stopped on
                // disconnect, so nothing more is written once the client has hung up.
                auto* pump = new QTimer(socket);
                connect(socket, &QTcpSocket::disconnected, pump, &QTimer::stop);
                connect(pump, &QTimer::timeout, socket, [socket, okHead] {
                    // Adds 256 KiB only while less than 1 MiB is waiting, so the test's own memory
                    // stays bounded when the client reads slowly or not at all.
                    if (socket->bytesToWrite() < (1 << 20)) {
                        socket->write(QByteArray(256 << 10, 'x'));
                    }
                });
                connect(socket, &QTcpSocket::readyRead, socket, [socket, pump, okHead] {
                    socket->readAll();
                    // The request may arrive in several pieces. The running timer marks that the
                    // reply has begun, so its head is sent just once.
                    if (!pump->isActive()) {
                        // With no Content-Length the body lasts until the connection closes, so
                        // the client can't learn the size beforehand and has to count as it reads.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + okHead);
                        pump->start(0);
                    }
                });
            });
            address = QStringLiteral("http://127.0.0.1:%1/upload").arg(endless.serverPort());
        }
        LogCapture log;
        auto* worker = new ChatTransferFileThread();
        QSignalSpy replies(worker, &ChatTransferFileThread::sigReplyMessage);
        QSignalSpy failed(worker, &ChatTransferFileThread::sigUploadFailed);
        QSignalSpy destroyed(worker, &QObject::destroyed);
        worker->setPostFilePath(writeFile(QStringLiteral("h.txt"), "h"));
        worker->setServerAddr(address);
        QVERIFY(worker->start());
        // Waits for the release and not for a signal, since it comes in accepted and refused rows
        // alike; after it the counts can't change.
        QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, 20000);
        QCOMPARE(replies.count(), accepted ? 1 : 0);
        QCOMPARE(failed.count(), accepted ? 0 : 1);
        if (accepted) {
            // The body is plain ASCII, so the number of characters equals the number of bytes.
            QCOMPARE(replies.first().at(2).toString().size(), acceptedBody.size());
        }
        for (const QString& line : log.lines()) {
            // Holds for each line logged during the upload, in all four rows: a reply of a
            // megabyte must not end up whole in the log.
            QVERIFY2(line.size() <= 5000, qPrintable(line.left(100)));
        }
        if (accepted) {
            // The logged text is cut, but its end still gives the full size, here "(1048600 字节)".
            // If no line matches, value(0) yields an empty string and the check fails cleanly.
            QVERIFY(log.lines()
                        .filter(QStringLiteral("ChatTransferFile _group ba"))
                        .value(0)
                        .endsWith(QStringLiteral("(%1 字节)").arg(acceptedBody.size())));
        }
    }

    void progressZerosNotForwarded_data() {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("forwarded");
        QTest::newRow("nothing-sent") << qint64(0) << qint64(100) << false;
        // Either number being zero is enough to hold the report back; with a total of 0 a receiver
        // couldn't work out a share.
        QTest::newRow("total-unknown") << qint64(10) << qint64(0) << false;
        QTest::newRow("both-zero") << qint64(0) << qint64(0) << false;
        QTest::newRow("under-way") << qint64(10) << qint64(100) << true;
        QTest::newRow("complete") << qint64(100) << qint64(100) << true;
    }
    void progressZerosNotForwarded() {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(bool, forwarded);
        // This worker may live on the stack because it is never started, so it won't try to
        // release itself.
        ChatTransferFileThread worker;
        worker.setUserid(QStringLiteral("u9"));
        worker.setPostFilePath(QStringLiteral("/x/y.txt"));
        QSignalSpy progress(&worker, &ChatTransferFileThread::sigSendFileData);
        // The slot is called by name through the meta-object, which allows chosen numbers without
        // any network traffic.
        QVERIFY(QMetaObject::invokeMethod(&worker, "onUploadProgress", Q_ARG(qint64, sent),
                                          Q_ARG(qint64, total)));
        QCOMPARE(progress.count(), forwarded ? 1 : 0);
        if (forwarded) {
            QCOMPARE(progress.first(), (QList<QVariant>{qlonglong(sent), qlonglong(total),
                                                        QStringLiteral("u9"), QStringLiteral("/x/y.txt")}));
        }
    }

    void refusedStarts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<bool>("box");
        QTest::newRow("folder") << testenv::documentsFolder() << true << true;
        QTest::newRow("missing-file") << testenv::home() + QStringLiteral("/missing.txt") << true << true;
        QTest::newRow("empty-path") << QString() << true << false;
        // The file is absent here too, yet no box is expected: with an empty address the upload
        // ends before the user is told anything about the file.
        QTest::newRow("empty-address") << testenv::home() + QStringLiteral("/missing.txt") << false << false;
    }
    void refusedStarts() {
        QFETCH(QString, path);
        QFETCH(bool, withAddress);
        QFETCH(bool, box);
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        QSignalSpy replies(facade, &ChatTransferFile::sigReplyMessage);
        // The facade returns true even for an upload it refuses, so its return value doesn't tell
        // whether anything was sent.
        QVERIFY(facade->start(withAddress ? m_server->url(QStringLiteral("/upload")) : QString(), path,
                              QStringLiteral("s"), QStringLiteral("u")));
        if (box) {
            // A folder and a file that doesn't exist get the same box, with the path in front of
            // the message.
            QCOMPARE(m_dialogs.calls, QStringList{QStringLiteral("about|错误提示|") + path +
                                                  QStringLiteral("文件是空文件或是文件夹")});
        } else {
            QVERIFY(m_dialogs.calls.isEmpty());
        }
        // Waits a little, so that a request sent by mistake would have time to reach the server
        // before it is counted.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(replies.count(), 0);

        auto* worker = new ChatTransferFileThread();
        worker->setServerAddr(withAddress ? m_server->url(QStringLiteral("/upload")) : QString());
        worker->setPostFilePath(path);
        // Unlike the facade, the worker returns false. A refused worker doesn't release itself, so
        // whoever created it has to delete it.
        QVERIFY(!worker->start());
        delete worker;
    }

    // A file of zero bytes is sent like any other, without a box. Its part keeps the line for the
    // content, which is empty, so the body still has 22 lines.
    void emptyFileIsUploaded() {
        const QString path = writeFile(QStringLiteral("empty.txt"), QByteArray());
        m_server->setRoute("/upload", FakeOaReply::json(R"({"status":"ok"})"));
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        QSignalSpy replies(facade, &ChatTransferFile::sigReplyMessage);
        facade->start(m_server->url(QStringLiteral("/upload")), path, QStringLiteral("s"),
                      QStringLiteral("u"));
        QTRY_COMPARE(replies.count(), 1);
        QVERIFY(m_dialogs.calls.isEmpty());
        QCOMPARE(m_server->lastRequest().body, expectedBody(path, QByteArray()));
    }

    void chooseFileStartsInTheRememberedOrDocumentsFolder_data() {
        QTest::addColumn<QString>("remembered");  // the path last chosen in a file dialog; %1 HOME
        QTest::addColumn<QString>("folder");      // where the dialog starts; %1 HOME
        QTest::addColumn<int>("msgType");
        QTest::addColumn<QString>("caption");
        QTest::newRow("nothing-remembered") << ""
                                            << "%1/Documents" << 1 << "选择文件";
        QTest::newRow("remembered-folder") << "%1/out/a.pdf"
                                           << "%1/out" << 1 << "选择文件";
        // The folder "gone" is never created, so the remembered path leads nowhere and the dialog
        // has to fall back to the documents folder.
        QTest::newRow("remembered-folder-gone") << "%1/gone/a.pdf"
                                                << "%1/Documents" << 2 << "选择图片";
        QTest::newRow("picture") << "%1/out/p.png"
                                 << "%1/out" << 2 << "选择图片";
    }
    void chooseFileStartsInTheRememberedOrDocumentsFolder() {
        QFETCH(QString, remembered);
        QFETCH(QString, folder);
        QFETCH(int, msgType);
        QFETCH(QString, caption);
        QDir().mkpath(testenv::home() + QStringLiteral("/out"));
        FileIo().writeIniFile("openfiledialog", "filepath", remembered.arg(testenv::home()));
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        // An empty answer stands for a dialog the user closed. It must return an empty path and
        // leave the remembered one as it was.
        m_dialogs.fileAnswer.clear();
        QCOMPARE(facade->chooseFile(msgType), QString());
        QCOMPARE(m_dialogs.calls,
                 QStringList{QStringLiteral("open|%1|%2").arg(caption, folder.arg(testenv::home()))});
        QCOMPARE(FileIo().readIniFile("openfiledialog", "filepath"), remembered.arg(testenv::home()));

        const QString chosen = writeFile(QStringLiteral("chosen.txt"), "c");
        m_dialogs.fileAnswer = chosen;
        QCOMPARE(facade->chooseFile(msgType), chosen);
        // The full path of the chosen file is stored, and its folder is taken from it later: the
        // file lies directly in the home folder, so that is where the next dialog starts.
        QCOMPARE(FileIo().readIniFile("openfiledialog", "filepath"), chosen);
        m_dialogs.fileAnswer.clear();
        // Drops the two earlier dialogs from the record, so that the comparison below sees the
        // third one alone.
        m_dialogs.clear();
        QCOMPARE(facade->chooseFile(msgType), QString());
        QCOMPARE(m_dialogs.calls, QStringList{QStringLiteral("open|%1|%2").arg(caption, testenv::home())});
    }

    void chooseFileSpeaksTheClientsLanguage() {
        QCoreApplication::installTranslator(Translator::instance());
        Translator::instance()->load(QStringLiteral("en"));
        ChatTransferFile::getInstance()->chooseFile(2);
        ChatTransferFile::getInstance()->chooseFile(1);
        // Language and translator are put back before the first check, as a failing check would
        // leave the function and the other tests expect Chinese captions.
        Translator::instance()->load(QStringLiteral("zh"));
        QCoreApplication::removeTranslator(Translator::instance());
        QCOMPARE(m_dialogs.calls.size(), 2);
        QVERIFY2(m_dialogs.calls.at(0).startsWith(QStringLiteral("open|Choose a picture|")),
                 qPrintable(m_dialogs.calls.at(0)));
        QVERIFY2(m_dialogs.calls.at(1).startsWith(QStringLiteral("open|Choose a file|")),
                 qPrintable(m_dialogs.calls.at(1)));
    }

    void uuidAndTime() {
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        // Lower case and without braces: 8, 4, 4, 4 and 12 hex digits, which the caller can use as
        // an upload id as it is.
        const QRegularExpression form(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QString first = facade->strGetUuid();
        const QString second = facade->strGetUuid();
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY(form.match(ChatTransferFileThread().strGetUuid()).hasMatch());
        QVERIFY(first != second);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Two seconds of room, because the clock may move on between the two readings.
        QVERIFY(qAbs(qint64(facade->iGetTime()) - now) <= 2);
        QVERIFY(qAbs(qint64(ChatTransferFileThread().iGetTime()) - now) <= 2);
        // The same object comes back on each call, which is why settings made on it reach later
        // tests.
        QCOMPARE(ChatTransferFile::getInstance(), facade);
    }

private:
    // Created in init() and deleted in cleanup(), so it is valid only while a test runs.
    FakeOaServer* m_server = nullptr;
    RecordingDialogs m_dialogs;
};

BRIMLO_TEST_MAIN(TestUpload)
#include "tst_upload.moc"
