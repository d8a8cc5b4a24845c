/*
 * Runs DownLoadManager against local servers and checks what it leaves behind: files on disk,
 * records read back through FileIo, and signals caught by spies. Each test gets a new server,
 * manager and pair of spies from init(), so counts start at zero. FakeOaServer gives prepared
 * answers, while HostileHttpServer floods or stalls. Settings and environment values steer the
 * manager, so tests that move the storage folder write the empty value back at their end. Request
 * counts serve as evidence too: they show that a refused or ignored download was never asked for.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <limits>
#include <memory>

#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/hostilehttpserver.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/downloadmanager.h"

Q_DECLARE_METATYPE(FakeOaReply)

namespace {

using testfiles::cacheFolder;
using testfiles::png;
using testfiles::readFile;
using testfiles::writeFile;

// In seconds; 2020-01-15 02:20:30 in UTC.
const QString kSendTime = QStringLiteral("1579054830");

// The mark put into the name of a second copy. It is in local time, so a zone two hours ahead of
// UTC turns kSendTime into [2020-01-15_04-20-30].
QString stamp(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("[yyyy-MM-dd_hh-mm-ss]"));
}

QString month() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM"));
}

// Path recorded for a file name together with the download's uuid; the tests expect an empty
// string where nothing was recorded.
QString receivedRecord(const QString& name, const QString& uuid) {
    return FileIo().readiniRevfilenotes(name, QString(), uuid);
}

// The checksum PNG puts behind each chunk, worked out bit by bit. Register and result are
// inverted, so empty data gives 0.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction yields all ones if the lowest bit is set and 0 otherwise, so the
            // polynomial is applied just for a set bit.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A small PNG whose header claims width x height: a reader that decodes it reserves that many pixels.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray bytes = png(1, 1);
    for (int i = 0; i < 4; ++i) {
        // PNG numbers are big-endian: 20000 is 0x4e20 and is written as 00 00 4e 20. The
        // signature, chunk length and chunk type fill the first 16 bytes, so width starts at 16
        // and height at 20.
        bytes[16 + i] = char(width >> (24 - 8 * i));
        bytes[20 + i] = char(height >> (24 - 8 * i));
    }
    // Covers the 4 bytes of the chunk type and the 13 of its data, from 12 to 28; the sum itself
    // stands at 29. With the old sum a reader could reject the file as damaged before looking at
    // its size.
    const quint32 crc = crc32(bytes.mid(12, 17));
    for (int i = 0; i < 4; ++i) {
        bytes[29 + i] = char(crc >> (24 - 8 * i));
    }
    return bytes;
}

// Sets one environment value for as long as it lives.
class EnvironmentValue {
public:
    // Keeps the pointer, not a copy, so name must outlive the object, as the string literals used
    // here do.
    EnvironmentValue(const char* name, const QByteArray& value) : m_name(name) { qputenv(name, value); }
    // Removes the variable instead of bringing back an earlier value, so two objects for the same
    // name must not overlap.
    ~EnvironmentValue() { qunsetenv(m_name); }

private:
    const char* m_name;
};

}  // namespace

class TestDownload : public QObject {
    Q_OBJECT
private slots:
    // Begins with no documents folder, so files of an earlier test cannot cause a name collision.
    // Of the settings it writes just the OA address; a changed savepath is for the test itself to
    // put back.
    void init() {
        QDir(testenv::documentsFolder()).removeRecursively();
        QDir().mkpath(testenv::dataFolder());
        m_server = new FakeOaServer(this);
        QVERIFY(m_server->start());
        // Pictures come from the OA server the user settings name.
        FileIo().writeIniFile("login", "dnsip", m_server->baseUrl());
        m_manager = new DownLoadManager(this);
        m_finished = new QSignalSpy(m_manager, &DownLoadManager::signalReplyFinished);
        m_errors = new QSignalSpy(m_manager, &DownLoadManager::signalDownloadError);
    }
    void cleanup() {
        delete m_finished;
        delete m_errors;
        delete m_manager;
        delete m_server;
    }

    // Two messages carry different files of the same name. The first file and its record must stay
    // untouched; the second file gets the send time before its suffix, and its own record.
    void secondCopyIsTimeStamped() {
        m_server->queueReply("/f/a.txt", FakeOaReply::withBody("first"));
        m_server->queueReply("/f/a.txt", FakeOaReply::withBody("second"));
        const QString plain = cacheFolder("file") + QStringLiteral("a.txt");
        const QString stamped =
            cacheFolder("file") + QStringLiteral("a") + stamp(1579054830) + QStringLiteral(".txt");

        m_manager->downloadFile(m_server->url("/f/a.txt"), "a.txt", "1", kSendTime, "2pq57@oa", "u1");
        QTRY_COMPARE(m_finished->count(), 1);
        // Completion code, the name as passed in, and the id of the message. Taking the entry out
        // lets the next wait count from zero again.
        QCOMPARE(m_finished->takeFirst(), (QList<QVariant>{300, "a.txt", "2pq57@oa"}));
        QCOMPARE(readFile(plain), QByteArray("first"));
        QCOMPARE(receivedRecord("a.txt", "u1"), plain);

        m_manager->downloadFile(m_server->url("/f/a.txt"), "a.txt", "1", kSendTime, "2pq58@oa", "u2");
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->takeFirst(), (QList<QVariant>{300, "a.txt", "2pq58@oa"}));
        QCOMPARE(readFile(plain), QByteArray("first"));
        QCOMPARE(readFile(stamped), QByteArray("second"));
        QCOMPARE(receivedRecord("a.txt", "u2"), stamped);
        QCOMPARE(receivedRecord("a.txt", "u1"), plain);
        QCOMPARE(m_errors->count(), 0);
    }

    void collidingNameWithoutDot_data() {
        QTest::addColumn<QString>("base");  // storage base folder; empty: the documents folder
        QTest::newRow("documents") << QString();
        // The dot belongs to a folder here: a search for the suffix over the whole path would put
        // the stamp into the folder's name.
        QTest::newRow("dotted-base-folder") << testenv::documentsFolder() + QStringLiteral("/my.store");
    }
    void collidingNameWithoutDot() {
        QFETCH(QString, base);
        FileIo().writeIniFile("openfiledialog", "savepath", base);
        const QString folder = cacheFolder("file", base.isEmpty() ? testenv::documentsFolder() : base);
        QVERIFY(writeFile(folder + QStringLiteral("README"), "old"));
        m_server->setRoute("/f/README", FakeOaReply::withBody("new"));
        m_manager->downloadFile(m_server->url("/f/README"), "README", "1", kSendTime, "j", "u1");
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(readFile(folder + QStringLiteral("README")), QByteArray("old"));
        // Without a suffix the stamp goes to the end of the name.
        QCOMPARE(readFile(folder + QStringLiteral("README") + stamp(1579054830)), QByteArray("new"));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        FileIo().writeIniFile("openfiledialog", "savepath", QString());
    }

    // A send time of 13 digits is not cut down to seconds for the stamp: the mark is that of time
    // 0. The month folder is different, as sendTimeFolder() expects milliseconds to be understood
    // there.
    void millisecondSendTimeStampsEpoch() {
        QVERIFY(writeFile(cacheFolder("file") + QStringLiteral("a.txt"), "old"));
        m_server->setRoute("/f/a.txt", FakeOaReply::withBody("new"));
        m_manager->downloadFile(m_server->url("/f/a.txt"), "a.txt", "1", "1579054830123", "j", "u1");
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(readFile(cacheFolder("file") + QStringLiteral("a") + stamp(0) + QStringLiteral(".txt")),
                 QByteArray("new"));
    }

    // Voice notes, type "3", are the exception to the stamped second copy: the new one overwrites
    // the file of the same name, and the code is 666.
    void voiceNoteReplaced() {
        const QString voice = cacheFolder("voice") + QStringLiteral("v.amr");
        QVERIFY(writeFile(voice, "old voice"));
        m_server->setRoute("/v.amr", FakeOaReply::withBody("new voice"));
        m_manager->downloadFile(m_server->url("/v.amr"), "v.amr", "3", kSendTime, "j", "u1");
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->first().at(0).toInt(), 666);
        QCOMPARE(readFile(voice), QByteArray("new voice"));
        QCOMPARE(QDir(cacheFolder("voice")).entryList(QDir::Files), QStringList{"v.amr"});
        QCOMPARE(receivedRecord("v.amr", "u1"), voice);
    }

    void completionCode_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        // The limit is 2 * 1024 * 1024 = 2097152 bytes and still counts as small, which reports
        // 300. One byte more reports the HTTP status instead, while a voice note reports 666 even
        // above the limit.
        QTest::newRow("2MiB-is-small") << "1" << 2097152 << 200 << 300;
        QTest::newRow("one-byte-more") << "1" << 2097153 << 200 << 200;
        QTest::newRow("big-with-203") << "1" << 2097153 << 203 << 203;
        QTest::newRow("big-picture") << "2" << 2097153 << 200 << 200;
        QTest::newRow("big-voice") << "3" << 2097153 << 200 << 666;
        QTest::newRow("empty-file") << "1" << 0 << 200 << 300;
    }
    void completionCode() {
        QFETCH(QString, type);
        QFETCH(int, size);
        QFETCH(int, status);
        QFETCH(int, expected);
        QByteArray body(size, 'z');
        FakeOaReply reply = FakeOaReply::withBody(body, "application/octet-stream");
        reply.status = status;
        m_server->setRoute("/b.bin", reply);
        QSignalSpy progress(m_manager, &DownLoadManager::signalDownloadProcess);
        m_manager->downloadFile(m_server->url("/b.bin"), "b.bin", type, kSendTime, "j", "u1");
        QTRY_COMPARE_WITH_TIMEOUT(m_finished->count(), 1, 10000);
        QCOMPARE(m_finished->first().at(0).toInt(), expected);
        const QString folder = cacheFolder(type == "1" ? "file" : type == "2" ? "img" : "voice");
        QCOMPARE(QFileInfo(folder + QStringLiteral("b.bin")).size(), qint64(size));
        // A missing file also has size 0, so for the empty-file row the check above would not
        // prove that anything was stored.
        QVERIFY(QFileInfo(folder + QStringLiteral("b.bin")).isFile());
        // An empty body need not report any progress, and last() must not be called on an empty
        // list.
        if (size > 0) {
            QCOMPARE(progress.last(), (QList<QVariant>{qlonglong(size), qlonglong(size)}));
        }
    }

    void failedDownloadLeavesNothing_data() {
        QTest::addColumn<FakeOaReply>("reply");
        FakeOaReply truncated = FakeOaReply::withBody(QByteArray(100000, 'p'));
        // The connection ends after 40000 of 100000 bytes, so part of the file may already be on
        // disk when the failure is noticed.
        truncated.truncateAfter = 40000;
        QTest::newRow("not-found") << FakeOaReply::withStatus(404, "Not Found", "no such file");
        QTest::newRow("server-error") << FakeOaReply::withStatus(500, "Internal Server Error", "oops");
        QTest::newRow("cut-off") << truncated;
        QTest::newRow("dropped") << FakeOaReply::dropped();
    }
    void failedDownloadLeavesNothing() {
        QFETCH(FakeOaReply, reply);
        m_server->setRoute("/gone.txt", reply);
        m_manager->downloadFile(m_server->url("/gone.txt"), "gone.txt", "1", kSendTime, "j", "u1");
        QTRY_COMPARE(m_errors->count(), 1);

        // The manager is idle again; once the next download is through, the failed one is over for good.
        m_server->setRoute("/ok.txt", FakeOaReply::withBody("ok"));
        m_manager->downloadFile(m_server->url("/ok.txt"), "ok.txt", "1", kSendTime, "j", "u2");
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->first().at(1).toString(), QStringLiteral("ok.txt"));
        // Still 1: the failed download reported its error once and nothing came after it.
        QCOMPARE(m_errors->count(), 1);
        QVERIFY(!QFileInfo::exists(cacheFolder("file") + QStringLiteral("gone.txt")));
        QCOMPARE(receivedRecord("gone.txt", "u1"), QString());
    }

    void secondCallWhileBusyIsIgnored() {
        FakeOaReply slow = FakeOaReply::withBody("one");
        // Keeps the first download open well past the second call. That call is dropped, not
        // queued, and reports nothing.
        slow.delayMs = 300;
        m_server->setRoute("/one.txt", slow);
        m_server->setRoute("/two.txt", FakeOaReply::withBody("two"));
        m_manager->downloadFile(m_server->url("/one.txt"), "one.txt", "1", kSendTime, "j1", "u1");
        m_manager->downloadFile(m_server->url("/two.txt"), "two.txt", "1", kSendTime, "j2", "u2");
        QTRY_COMPARE(m_finished->count(), 1);
        // One download at a time: the next one after the first is the server's second request.
        m_server->setRoute("/three.txt", FakeOaReply::withBody("three"));
        m_manager->downloadFile(m_server->url("/three.txt"), "three.txt", "1", kSendTime, "j3", "u3");
        QTRY_COMPARE(m_finished->count(), 2);
        QCOMPARE(m_finished->first(), (QList<QVariant>{300, "one.txt", "j1"}));
        QCOMPARE(m_finished->at(1).at(1).toString(), QStringLiteral("three.txt"));
        QCOMPARE(m_server->requestCount(), 2);
        QCOMPARE(receivedRecord("one.txt", "u1"), cacheFolder("file") + QStringLiteral("one.txt"));
        QCOMPARE(receivedRecord("two.txt", "u2"), QString());
        QVERIFY(!QFileInfo::exists(cacheFolder("file") + QStringLiteral("two.txt")));
    }

    void hostileNamesStayInside_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");  // empty: refused
        QTest::newRow("parent-escape") << "../../../../escape.txt"
                                       << "escape.txt";
        QTest::newRow("mixed") << "a/../../b/./c.txt"
                               << "c.txt";
        QTest::newRow("absolute") << testenv::home() + QStringLiteral("/abs.txt") << "abs.txt";
        // Backslashes are ordinary characters in a file name here, so this one is kept whole.
        QTest::newRow("backslashes") << "..\\..\\win.txt"
                                     << "..\\..\\win.txt";
        // From here on the names have no usable last part, or hold a NUL character, and are
        // refused.
        QTest::newRow("dot-dot") << ".."
                                 << "";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("trailing-slash") << "x/"
                                        << "";
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
    }
    void hostileNamesStayInside() {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        // The same answer for any path, so the row's outcome depends on the name alone.
        m_server->setHandler([](const FakeOaRequest&) { return FakeOaReply::withBody("payload"); });
        m_manager->downloadFile(m_server->url("/file"), name, "1", kSendTime, "j", "u1");
        if (stored.isEmpty()) {
            // No waiting: the refusal is reported before downloadFile() returns.
            QCOMPARE(m_errors->count(), 1);
            // Refused before any request: the next download is the server's first.
            m_manager->downloadFile(m_server->url("/file"), "after.txt", "1", kSendTime, "j", "u2");
            QTRY_COMPARE(m_finished->count(), 1);
            QCOMPARE(m_server->requestCount(), 1);
        } else {
            QTRY_COMPARE(m_finished->count(), 1);
            // The signal carries the name as it was passed in, not the one it was stored under.
            QCOMPARE(m_finished->first().at(1).toString(), name);
            QCOMPARE(readFile(cacheFolder("file") + stored), QByteArray("payload"));
        }
        const QStringList everything =
            QDir(testenv::home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(!everything.contains("escape.txt") && !everything.contains("abs.txt"),
                 qPrintable(everything.join(',')));
        QVERIFY(!QFileInfo::exists(testenv::documentsFolder() + QStringLiteral("/brimlo_zelk/escape.txt")));
        QVERIFY(
            !QFileInfo::exists(testenv::documentsFolder() + QStringLiteral("/brimlo_zelk/Cache/escape.txt")));
        QVERIFY(!QFileInfo::exists(cacheFolder("file") + QStringLiteral("../escape.txt")));

        // A hostile message-file name stays inside the month folder as well.
        const QString folder = m_manager->downloadMsgFile(m_server->url("/file"), name);
        QCOMPARE(folder + QLatin1Char('/'), cacheFolder("file"));
        if (!stored.isEmpty()) {
            QTRY_COMPARE(readFile(cacheFolder("file") + stored), QByteArray("payload"));
        }
        QVERIFY(!QFileInfo::exists(cacheFolder("file") + QStringLiteral("../escape.txt")));
    }

    // The record is written under the stored name; the front end asks with the name from the message.
    void recordFoundByMessageNameAndStoredName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("path-dropped") << "reports/2020/q1.pdf"
                                      << "q1.pdf";
        QTest::newRow("climbing") << "../../q2.pdf"
                                  << "q2.pdf";
        // The character U+202E reverses the display of what follows: with it the name would read
        // invoiceexe.pdf, though it ends in .exe. It is left out of the stored name.
        QTest::newRow("right-to-left-override") << QStringLiteral("invoice\u202efdp.exe") << "invoicefdp.exe";
        // Further invisible direction marks, spread between the letters; all must go, while the
        // letters and the suffix stay.
        QTest::newRow("isolates-and-marks")
            << QStringLiteral("\u2066a\u2067b\u2068c\u2069\u200e\u200f\u061c\u202a\u202b\u202c\u202d.txt")
            << "abc.txt";
        QTest::newRow("unchanged") << "plain.txt"
                                   << "plain.txt";
    }
    void recordFoundByMessageNameAndStoredName() {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        m_server->setRoute("/f", FakeOaReply::withBody("content"));
        m_manager->downloadFile(m_server->url("/f"), name, "1", kSendTime, "j", "u1");
        QTRY_COMPARE(m_finished->count(), 1);
        const QString path = cacheFolder("file") + stored;
        QCOMPARE(readFile(path), QByteArray("content"));
        QCOMPARE(QDir(cacheFolder("file")).entryList(QDir::Files), QStringList{stored});
        QCOMPARE(receivedRecord(name, "u1"), path);
        QCOMPARE(receivedRecord(stored, "u1"), path);
        // The uuid is part of the key: the same name under another uuid finds nothing.
        QCOMPARE(receivedRecord(name, "u2"), QString());
        QVERIFY(FileIo().findfilepathissame(name, kSendTime, "u1"));
    }

    void folderThatCannotBeMade() {
        // A plain file stands where the storage folder should be, so no folder can be made below
        // it.
        QVERIFY(writeFile(testenv::documentsFolder() + QStringLiteral("/plainfile"), "x"));
        FileIo().writeIniFile("openfiledialog", "savepath",
                              testenv::documentsFolder() + QStringLiteral("/plainfile"));
        m_server->setRoute("/a.txt", FakeOaReply::withBody("a"));
        m_manager->downloadFile(m_server->url("/a.txt"), "a.txt", "1", kSendTime, "j", "u1");
        QTRY_COMPARE(m_errors->count(), 1);
        // The folder is tried before the network: the server has not been asked.
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(m_finished->count(), 0);
        QVERIFY(!m_manager->isDirExist(testenv::documentsFolder() + QStringLiteral("/plainfile/sub")));

        FileIo().writeIniFile("openfiledialog", "savepath", QString());
        // After the failure the manager must be free again, and with the setting back in place the
        // same download succeeds.
        m_manager->downloadFile(m_server->url("/a.txt"), "a.txt", "1", kSendTime, "j", "u1");
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_errors->count(), 1);
    }

    void folders_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        const QString documents = testenv::documentsFolder();
        QTest::newRow("file") << "1" << cacheFolder("file");
        QTest::newRow("picture") << "2" << cacheFolder("img");
        QTest::newRow("voice") << "3" << cacheFolder("voice");
        QTest::newRow("other-type") << "9" << documents + month() + QLatin1Char('/');
    }
    void folders() {
        QFETCH(QString, type);
        QFETCH(QString, expected);
        QCOMPARE(m_manager->strGetFilePath(type), expected);
        const QString base = testenv::home() + QStringLiteral("/elsewhere");
        FileIo().writeIniFile("openfiledialog", "savepath", base);
        // Another base folder changes the front of the path and nothing behind it.
        QCOMPARE(m_manager->strGetFilePath(type),
                 QString(expected).replace(testenv::documentsFolder(), base));
        FileIo().writeIniFile("openfiledialog", "savepath", QString());
    }

    void sendTimeFolder_data() {
        QTest::addColumn<QString>("sendTime");
        QTest::addColumn<QString>("month");
        // The middle of the month, so no time zone can move the date into a neighbouring one. The
        // milliseconds row appends three digits to the same value.
        const qint64 midJanuary = QDateTime(QDate(2020, 1, 15), QTime(10, 20, 30)).toSecsSinceEpoch();
        QTest::newRow("milliseconds") << QString::number(midJanuary) + QStringLiteral("123") << "2020-01";
        QTest::newRow("seconds") << QString::number(midJanuary) << "2020-01";
        // Text that is no number counts as time 0. The expected month is worked out in local time,
        // because west of Greenwich that is still December 1969.
        QTest::newRow("not-a-number") << "soon" << QDateTime::fromSecsSinceEpoch(0).toString("yyyy-MM");
    }
    void sendTimeFolder() {
        QFETCH(QString, sendTime);
        QFETCH(QString, month);
        QCOMPARE(m_manager->getDownloadPath(sendTime), testenv::documentsFolder() +
                                                           QStringLiteral("/brimlo_zelk/Cache/file/") +
                                                           month + QLatin1Char('/'));
    }

    void isDirExistMakesParents() {
        const QString deep = testenv::home() + QStringLiteral("/x/y/z");
        QVERIFY(m_manager->isDirExist(deep));
        QVERIFY(QFileInfo(deep).isDir());
        // A folder that already exists is a success too.
        QVERIFY(m_manager->isDirExist(deep));
    }

    void picturesEachToTheirOwnPath() {
        const QByteArray first = png(300, 200);
        const QByteArray second = png(20, 10);
        FakeOaReply slow = FakeOaReply::withBody(first, "image/png");
        // The first answer arrives after the second, so a target path shared between the requests
        // would put a picture into the wrong file.
        slow.delayMs = 100;
        m_server->setRoute("/p1.png", slow);
        m_server->setRoute("/p2.png", FakeOaReply::withBody(second, "image/png"));
        m_server->setRoute("/p3.png", FakeOaReply::withStatus(404, "Not Found", "missing"));
        const QString one = testenv::home() + QStringLiteral("/one.png");
        const QString two = testenv::home() + QStringLiteral("/two.png");
        const QString three = testenv::home() + QStringLiteral("/three.png");
        // Old content has to be replaced from the start, not added to.
        QVERIFY(writeFile(two, "stale content that must not stay in front"));
        m_manager->downloadPicture(m_server->url("/p1.png"), one);
        m_manager->downloadPicture(m_server->url("/p2.png"), two);
        m_manager->downloadPicture(m_server->url("/p3.png"), three);
        QTRY_COMPARE(readFile(one), first);
        QTRY_COMPARE(readFile(two), second);
        QTRY_VERIFY(m_server->requestCount() == 3);
        // Retried, because the server counts the request before the manager has dealt with the
        // 404.
        QTRY_VERIFY(!QFileInfo::exists(three));
        // Pictures do not report through the signals used for files.
        QCOMPARE(m_finished->count() + m_errors->count(), 0);
    }

    // A peer names the address: unasked, only the OA server is fetched from; a click fetches from anywhere
    // on the web.
    void picturesFetchedUnaskedOnlyFromTheOaServer_data() {
        QTest::addColumn<QString>("oaAddress");  // the settings' OA address; %1 the server's port
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<QString>("url");  // %1 the server's port
        QTest::addColumn<bool>("fetched");
        QTest::newRow("oa-server") << "127.0.0.1:%1" << false << "http://127.0.0.1:%1/p.png" << true;
        QTest::newRow("oa-server-with-scheme")
            << "http://127.0.0.1:%1/" << false << "http://127.0.0.1:%1/p.png" << true;
        QTest::newRow("other-port") << "127.0.0.1:1" << false << "http://127.0.0.1:%1/p.png" << false;
        // Both names lead to this machine, but the host is compared as written, so localhost does
        // not count as the OA server.
        QTest::newRow("other-name-same-host")
            << "127.0.0.1:%1" << false << "http://localhost:%1/p.png" << false;
        QTest::newRow("other-scheme")
            << "https://127.0.0.1:%1" << false << "http://127.0.0.1:%1/p.png" << false;
        // What stands before the @ is user name and password. The real port is the one behind it,
        // which is not that of the OA server.
        QTest::newRow("oa-host-as-user-info")
            << "127.0.0.1:1" << false << "http://127.0.0.1:1@127.0.0.1:%1/p.png" << false;
        QTest::newRow("no-oa-server-set") << "" << false << "http://127.0.0.1:%1/p.png" << false;
        QTest::newRow("clicked-elsewhere") << "127.0.0.1:1" << true << "http://127.0.0.1:%1/p.png" << true;
        // A click lifts the limit to the OA server but not to web addresses. The test puts a valid
        // picture at that path, so the refusal cannot come from a missing file.
        QTest::newRow("clicked-local-file")
            << "127.0.0.1:%1" << true << "file://" + testenv::home() + "/x.png" << false;
    }
    void picturesFetchedUnaskedOnlyFromTheOaServer() {
        QFETCH(QString, oaAddress);
        QFETCH(bool, clicked);
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        const QString port = QString::number(m_server->port());
        // Rows without %1 come through arg() unchanged, which leaves them pointing to port 1 or to
        // no server.
        FileIo().writeIniFile("login", "dnsip", oaAddress.arg(port));
        const QByteArray picture = png(4, 3);
        m_server->setRoute("/p.png", FakeOaReply::withBody(picture, "image/png"));
        QVERIFY(writeFile(testenv::home() + QStringLiteral("/x.png"), picture));
        QSignalSpy pictures(m_manager, &DownLoadManager::signalPictureFinished);
        const QString path = testenv::documentsFolder() + QStringLiteral("/p.png");
        if (clicked) {
            m_manager->downloadPictureOnClick(url.arg(port), path);
        } else {
            m_manager->downloadPicture(url.arg(port), path);
        }
        QCOMPARE(pictures.count(), 0);  // reported from the event loop, after the call returned
        QTRY_COMPARE(pictures.count(), 1);
        QCOMPARE(pictures.first(), (QList<QVariant>{path, fetched}));
        QCOMPARE(m_server->requestCount(), fetched ? 1 : 0);
        QCOMPARE(readFile(path), fetched ? picture : QByteArray());
    }

    // The server sends far more than a download may take; the download fails at its limit and the client
    // stops reading.
    void downloadsStopAtTheirLimit_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("announcedLength");  // -1: the head announces none
        QTest::newRow("file-of-announced-size") << "file" << qint64(-1);
        // 64 << 20 is 64 MiB. With such a head the excess is known before the body; with -1 it
        // shows just by counting what arrives.
        QTest::newRow("file-of-announced-size-honest-head") << "file" << (qint64(64) << 20);
        QTest::newRow("picture") << "picture" << qint64(-1);
        QTest::newRow("picture-honest-head") << "picture" << (qint64(1) << 30);
    }
    void downloadsStopAtTheirLimit() {
        QFETCH(QString, kind);
        QFETCH(qint64, announcedLength);
        // Bound to a local object, so the limit is lifted again even when a check returns early.
        const EnvironmentValue pictureLimit("BRIMLO_PICTURE_BYTES", "1000000");
        HostileHttpServer flood(HostileHttpServer::Mode::Flood);
        QVERIFY(flood.start());
        flood.setAnnouncedLength(announcedLength);
        flood.setCap(qint64(1) << 30);
        QSignalSpy pictures(m_manager, &DownLoadManager::signalPictureFinished);
        const QString url = flood.url(QStringLiteral("/flood.bin"));
        QString path;
        if (kind == QLatin1String("file")) {
            // The message announces 1000 bytes.
            m_manager->downloadFileOfSize(url, "flood.bin", "1", kSendTime, "j", "u1", 1000);
            path = cacheFolder("file") + QStringLiteral("flood.bin");
            QTRY_COMPARE_WITH_TIMEOUT(m_errors->count(), 1, 20000);
            QCOMPARE(receivedRecord("flood.bin", "u1"), QString());
        } else {
            // The flooding server is made the OA server, otherwise the picture would be refused
            // without a request.
            FileIo().writeIniFile("login", "dnsip", flood.url(QString()));
            path = testenv::home() + QStringLiteral("/flood.png");
            m_manager->downloadPicture(url, path);
            QTRY_COMPARE_WITH_TIMEOUT(pictures.count(), 1, 20000);
            QCOMPARE(pictures.first(), (QList<QVariant>{path, false}));
        }
        QCOMPARE(m_finished->count(), 0);
        QVERIFY(!QFileInfo::exists(path));
        // The client has to hang up itself, not merely ignore the rest.
        QTRY_COMPARE(flood.openConnections(), 0);
        // The bound is far above the limits of the downloads, since the server may have handed
        // bytes to the system that the client never read. It is still a small part of the 1 GiB
        // the server would send.
        QVERIFY2(flood.bodyBytesSent() < qint64(64) << 20, QByteArray::number(flood.bodyBytesSent()));
    }

    void fileOfAnnouncedSizeWithinItsMargin_data() {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exact") << qint64(100000) << 100000 << true;
        // The margin over 100000 lies somewhere between 1000, which passes, and 100000, which does
        // not.
        QTest::newRow("slightly-more") << qint64(100000) << 101000 << true;
        QTest::newRow("twice") << qint64(100000) << 200000 << false;
        QTest::newRow("less") << qint64(100000) << 5 << true;
        // What a hostile message may announce: the margin alone, or no limit, never an overflow.
        QTest::newRow("negative-announced") << qint64(-100000) << 100000 << false;
        QTest::newRow("negative-announced-small-file") << qint64(-1) << 5000 << true;
        QTest::newRow("largest-announced") << std::numeric_limits<qint64>::max() << 100000 << true;
        QTest::newRow("near-largest-announced")
            << std::numeric_limits<qint64>::max() / 65 * 64 << 100000 << true;
    }
    void fileOfAnnouncedSizeWithinItsMargin() {
        QFETCH(qint64, announced);
        QFETCH(int, sent);
        QFETCH(bool, kept);
        m_server->setRoute("/r.bin",
                           FakeOaReply::withBody(QByteArray(sent, 'r'), "application/octet-stream"));
        m_manager->downloadFileOfSize(m_server->url("/r.bin"), "r.bin", "1", kSendTime, "j", "u1", announced);
        // Waits for either ending, so a wrong outcome fails at the next check and not by running
        // out of time.
        QTRY_COMPARE(m_finished->count() + m_errors->count(), 1);
        QCOMPARE(m_finished->count(), kept ? 1 : 0);
        // A file that does not exist reports size 0, which is what a refused download must leave.
        QCOMPARE(QFileInfo(cacheFolder("file") + QStringLiteral("r.bin")).size(), kept ? qint64(sent) : 0);
    }

    // A small file may claim a picture of gigabytes of pixels: refused before anything decodes it.
    void picturesAboveThePixelLimitRefused_data() {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QByteArray>("pixelLimit");  // empty: the default
        QTest::addColumn<bool>("kept");
        QTest::newRow("20000x20000-claimed") << pngClaiming(20000, 20000) << QByteArray() << false;
        // One row of 1000000 pixels against a limit of 999999: what counts is width times height,
        // not the length of a side.
        QTest::newRow("one-line-of-a-billion") << pngClaiming(1000000, 1) << QByteArray("999999") << false;
        QTest::newRow("above-a-set-limit") << png(200, 100) << QByteArray("19999") << false;
        // 200 x 100 is exactly 20000, and the limit itself is still allowed.
        QTest::newRow("at-a-set-limit") << png(200, 100) << QByteArray("20000") << true;
        QTest::newRow("ordinary") << png(640, 480) << QByteArray() << true;
        QTest::newRow("not-a-picture") << QByteArray("<html>no</html>") << QByteArray() << false;
    }
    void picturesAboveThePixelLimitRefused() {
        QFETCH(QByteArray, picture);
        QFETCH(QByteArray, pixelLimit);
        QFETCH(bool, kept);
        // Left empty for rows without a limit of their own, so the variable is not set and the
        // default applies.
        std::unique_ptr<EnvironmentValue> limit;
        if (!pixelLimit.isEmpty()) {
            limit = std::make_unique<EnvironmentValue>("BRIMLO_PICTURE_PIXELS", pixelLimit);
        }
        m_server->setRoute("/claim.png", FakeOaReply::withBody(picture, "image/png"));
        QSignalSpy pictures(m_manager, &DownLoadManager::signalPictureFinished);
        const QString path = testenv::home() + QStringLiteral("/claim.png");
        m_manager->downloadPicture(m_server->url("/claim.png"), path);
        QTRY_COMPARE(pictures.count(), 1);
        QCOMPARE(pictures.first(), (QList<QVariant>{path, kept}));
        QCOMPARE(QFileInfo::exists(path), kept);
        const QString onDisk = testenv::home() + QStringLiteral("/on-disk.png");
        QVERIFY(writeFile(onDisk, picture));
        // A file already on disk must get the same verdict as the download did.
        QCOMPARE(m_manager->pictureWithinLimits(onDisk), kept);
    }

    void cancelStopsAndRemovesThePartialFile() {
        HostileHttpServer stalling(HostileHttpServer::Mode::Stall);
        QVERIFY(stalling.start());
        QSignalSpy cancelled(m_manager, &DownLoadManager::signalDownloadCancelled);
        QSignalSpy pictures(m_manager, &DownLoadManager::signalPictureFinished);
        const QString file = cacheFolder("file") + QStringLiteral("slow.bin");
        m_manager->downloadFile(stalling.url("/slow.bin"), "slow.bin", "1", kSendTime, "j", "u1");
        // Waits until the first 400 bytes are on disk, so the cancel really meets a partial file
        // on an open connection.
        QTRY_COMPARE(QFileInfo(file).size(), qint64(400));
        // An id that no running download has gives false and leaves this one going.
        QVERIFY(!m_manager->cancelDownload("u2"));
        QVERIFY(m_manager->cancelDownload("u1"));
        // Signal and removal of the file are both done by the time cancelDownload() returns.
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(cancelled.takeFirst().first().toString(), QStringLiteral("u1"));
        QVERIFY(!QFileInfo::exists(file));
        QTRY_COMPARE(stalling.openConnections(), 0);

        FileIo().writeIniFile("login", "dnsip", stalling.url(QString()));
        const QString picture = testenv::home() + QStringLiteral("/slow.png");
        const QString pictureUrl = stalling.url("/slow.png");
        m_manager->downloadPicture(pictureUrl, picture);
        QTRY_COMPARE(QFileInfo(picture).size(), qint64(400));
        // A file is cancelled by its uuid, a picture by its address.
        QVERIFY(m_manager->cancelDownload(pictureUrl));
        QCOMPARE(cancelled.takeFirst().first().toString(), pictureUrl);
        QTRY_VERIFY(!QFileInfo::exists(picture));
        QTRY_COMPARE(stalling.openConnections(), 0);
        // A cancelled download is forgotten, so a second cancel finds nothing.
        QVERIFY(!m_manager->cancelDownload(pictureUrl));

        QCOMPARE(receivedRecord("slow.bin", "u1"), QString());
        // Idle again: the next download goes ahead, and nothing of the cancelled ones came before it.
        m_server->setRoute("/next.txt", FakeOaReply::withBody("next"));
        m_manager->downloadFile(m_server->url("/next.txt"), "next.txt", "1", kSendTime, "j", "u3");
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->first().at(1).toString(), QStringLiteral("next.txt"));
        // A cancel has its own signal and counts neither as an error nor as a finished picture.
        QCOMPARE(m_errors->count() + pictures.count(), 0);
    }

    void messageFileFetchedOnce() {
        m_server->setRoute("/m.doc", FakeOaReply::withBody("doc"));
        const QString folder = m_manager->downloadMsgFile(m_server->url("/m.doc"), "m.doc");
        QCOMPARE(folder, testenv::documentsFolder() + QStringLiteral("/brimlo_zelk/Cache/file/") + month());
        QTRY_COMPARE(readFile(folder + QStringLiteral("/m.doc")), QByteArray("doc"));
        // The file is already there, so this call returns its folder without a new request; the
        // request list below proves it.
        QCOMPARE(m_manager->downloadMsgFile(m_server->url("/m.doc"), "m.doc"), folder);
        QCOMPARE(readFile(folder + QStringLiteral("/m.doc")), QByteArray("doc"));

        // A failed fetch leaves nothing that would later count as present.
        m_server->setRoute("/bad.doc", FakeOaReply::withStatus(404, "Not Found", "nope"));
        m_manager->downloadMsgFile(m_server->url("/bad.doc"), "bad.doc");
        QTRY_COMPARE(m_server->requestCount(), 2);
        QTRY_VERIFY(!QFileInfo::exists(folder + QStringLiteral("/bad.doc")));
        // The second call for m.doc asked for nothing: the request after the first is the one for bad.doc.
        QCOMPARE(m_server->requests().at(1).path, QByteArray("/bad.doc"));
        QCOMPARE(m_server->requestCount(), 2);
    }

    // The rule of one file at a time does not hold for message files: this one is fetched while
    // downloadFile() is still waiting for its answer.
    void messageFileDuringFileDownload() {
        FakeOaReply slow = FakeOaReply::withBody("slow");
        slow.delayMs = 200;
        m_server->setRoute("/slow.txt", slow);
        m_server->setRoute("/m.txt", FakeOaReply::withBody("m"));
        m_manager->downloadFile(m_server->url("/slow.txt"), "slow.txt", "1", kSendTime, "j", "u1");
        const QString folder = m_manager->downloadMsgFile(m_server->url("/m.txt"), "m.txt");
        QTRY_COMPARE(readFile(folder + QStringLiteral("/m.txt")), QByteArray("m"));
        // The single entry belongs to slow.txt; the message file adds none of its own.
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->first(), (QList<QVariant>{300, "slow.txt", "j"}));
        QCOMPARE(readFile(folder + QStringLiteral("/slow.txt")), QByteArray("slow"));
    }

private:
    // All four are made anew by init() and deleted by cleanup(), so no test sees the signals or
    // requests of another.
    FakeOaServer* m_server = nullptr;
    DownLoadManager* m_manager = nullptr;
    QSignalSpy* m_finished = nullptr;
    QSignalSpy* m_errors = nullptr;
};

BRIMLO_TEST_MAIN(TestDownload)
#include "tst_download.moc"
