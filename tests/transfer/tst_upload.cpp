#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "app/dialogs.h"
#include "support/fakeoaserver.h"
#include "support/recordingdialogs.h"
#include "support/testenvironment.h"
#include "transfer/chattransferfile.h"
#include "transfer/chattransferfilethread.h"

namespace {

const QByteArray kBoundary = "--------------------------------------adf70as00sd0fsf";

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
        body += line + "\r\n";
    }
    return body;
}

}  // namespace

class TestUpload : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_server = new FakeOaServer(this);
        QVERIFY(m_server->start());
        Dialogs::install(&m_dialogs);
        m_dialogs.clear();
    }
    void cleanup() {
        Dialogs::install(nullptr);
        delete m_server;
    }

    void smallFileBodyHeadersAndCookie() {
        const QString path = writeFile(QStringLiteral("a.txt"), "abc");
        m_server->setRoute("/upload", FakeOaReply::json(R"({"status":"ok","file_name":"a.txt"})"));
        ChatTransferFile* facade = ChatTransferFile::getInstance();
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
        QCOMPARE(request.body.count("\r\n"), 22);
        QCOMPARE(request.header("Content-Length"), QByteArray::number(expected.size()));
        QCOMPARE(request.header("Content-Type"), "multipart/form-data; boundary=" + kBoundary);
        QCOMPARE(request.header("Cookie"), QByteArray("JSESSIONID1=ABC123def"));
        int lengthHeaders = 0;
        for (const auto& header : request.headers) {
            lengthHeaders += header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        QCOMPARE(lengthHeaders, 1);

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
            content[i] = char((i * 131) ^ (i >> 9));
        }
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
            QCOMPARE(report.at(1).toLongLong(), qlonglong(expected.size()));
            QCOMPARE(report.at(2).toString(), QStringLiteral("u"));
            QCOMPARE(report.at(3).toString(), path);
        }
        QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(expected.size()));
    }

    void replyClassification_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expectedType");  // -1: nothing emitted
        QTest::newRow("picture") << 200 << QByteArray(R"({"status":"ok","file_height":"480"})") << 2;
        QTest::newRow("voice") << 200 << QByteArray(R"({"status":"ok","voice_time":"3"})") << 3;
        QTest::newRow("file") << 200 << QByteArray(R"({"status":"ok","file_size":"3"})") << 1;
        QTest::newRow("picture-and-voice")
            << 200 << QByteArray(R"({"voice_time":1,"status":"ok","file_height":2})") << 2;
        QTest::newRow("status-upper-case") << 200 << QByteArray(R"({"status":"OK","file_height":1})") << -1;
        QTest::newRow("status-number") << 200 << QByteArray(R"({"status":1})") << -1;
        QTest::newRow("status-missing") << 200 << QByteArray(R"({"file_height":1})") << -1;
        QTest::newRow("status-failed") << 200 << QByteArray(R"({"status":"fail"})") << -1;
        QTest::newRow("array") << 200 << QByteArray(R"([{"status":"ok"}])") << -1;
        QTest::newRow("not-json") << 200 << QByteArray("<html>error</html>") << -1;
        QTest::newRow("empty") << 200 << QByteArray() << -1;
        QTest::newRow("nul-inside") << 200 << QByteArray("{\"status\":\"ok\"}\0tail", 20) << -1;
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
            QTest::ignoreMessage(QtDebugMsg, "error, shoud json object");
        }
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
        if (expectedType < 0) {
            QCOMPARE(replies.count(), 0);
        } else {
            QCOMPARE(replies.count(), 1);
            QCOMPARE(replies.first().at(0).toInt(), expectedType);
            QCOMPARE(replies.first().at(2).toString(), QString::fromUtf8(body));
        }
    }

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

    void progressZerosNotForwarded_data() {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("forwarded");
        QTest::newRow("nothing-sent") << qint64(0) << qint64(100) << false;
        QTest::newRow("total-unknown") << qint64(10) << qint64(0) << false;
        QTest::newRow("both-zero") << qint64(0) << qint64(0) << false;
        QTest::newRow("under-way") << qint64(10) << qint64(100) << true;
        QTest::newRow("complete") << qint64(100) << qint64(100) << true;
    }
    void progressZerosNotForwarded() {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(bool, forwarded);
        ChatTransferFileThread worker;
        worker.setUserid(QStringLiteral("u9"));
        worker.setPostFilePath(QStringLiteral("/x/y.txt"));
        QSignalSpy progress(&worker, &ChatTransferFileThread::sigSendFileData);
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
        QTest::newRow("empty-address") << testenv::home() + QStringLiteral("/missing.txt") << false << false;
    }
    void refusedStarts() {
        QFETCH(QString, path);
        QFETCH(bool, withAddress);
        QFETCH(bool, box);
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        QSignalSpy replies(facade, &ChatTransferFile::sigReplyMessage);
        QVERIFY(facade->start(withAddress ? m_server->url(QStringLiteral("/upload")) : QString(), path,
                              QStringLiteral("s"), QStringLiteral("u")));
        if (box) {
            QCOMPARE(m_dialogs.calls, QStringList{QStringLiteral("about|错误提示|") + path +
                                                  QStringLiteral("文件是空文件或是文件夹")});
        } else {
            QVERIFY(m_dialogs.calls.isEmpty());
        }
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(replies.count(), 0);

        auto* worker = new ChatTransferFileThread();
        worker->setServerAddr(withAddress ? m_server->url(QStringLiteral("/upload")) : QString());
        worker->setPostFilePath(path);
        QVERIFY(!worker->start());
        delete worker;
    }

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

    void uuidAndTime() {
        ChatTransferFile* facade = ChatTransferFile::getInstance();
        const QRegularExpression form(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QString first = facade->strGetUuid();
        const QString second = facade->strGetUuid();
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY(form.match(ChatTransferFileThread().strGetUuid()).hasMatch());
        QVERIFY(first != second);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(qAbs(qint64(facade->iGetTime()) - now) <= 2);
        QVERIFY(qAbs(qint64(ChatTransferFileThread().iGetTime()) - now) <= 2);
        QCOMPARE(ChatTransferFile::getInstance(), facade);
    }

private:
    FakeOaServer* m_server = nullptr;
    RecordingDialogs m_dialogs;
};

BRIMLO_TEST_MAIN(TestUpload)
#include "tst_upload.moc"
