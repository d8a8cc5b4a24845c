/*
 * Checks the records FileIo keeps on disk by writing them and reading them back: callback flags,
 * the last dialog path, sent and received files, and a version mark. Tests with a matching _data
 * slot run once per row, and init empties the data folder before each run. File records are tested
 * together with the files they point at, because a stored path is only handed back while its file
 * exists. The last tests ask whether a received file is already present, which depends on both the
 * records and the files in the cache folder.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "local/fileio.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

namespace {

using testfiles::cacheFolder;
using testfiles::writeFile;

}  // namespace

class TestTransferRecords : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row as well as every plain test, so a record written by
    // one row cannot answer a read in the next.
    void init() {
        QDir(testenv::dataFolder()).removeRecursively();
        QDir().mkpath(testenv::dataFolder());
    }

    void callbackFlags_data() {
        QTest::addColumn<bool>("withValue");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        // Takes the call without a second argument; the value column is not used in this row.
        QTest::newRow("default-is-0") << false << QString() << false;
        QTest::newRow("one") << true << "1" << true;
        QTest::newRow("zero") << true << "0" << false;
        // Only the exact text "1" reads back as true. This row and the next two rule out a general
        // text-to-bool conversion and any trimming of spaces.
        QTest::newRow("true-text") << true << "true" << false;
        QTest::newRow("space-before-one") << true << " 1" << false;
        QTest::newRow("one-space-after") << true << "1 " << false;
    }
    void callbackFlags() {
        QFETCH(bool, withValue);
        QFETCH(QString, value);
        QFETCH(bool, expected);
        FileIo io;
        // Stores "1" first so that the row's own write has something to overwrite. Otherwise a
        // write that did nothing would still pass every row expecting false.
        QVERIFY(io.writeCallBackIniFile(QStringLiteral("msg-1"), QStringLiteral("1")));
        QVERIFY(withValue ? io.writeCallBackIniFile(QStringLiteral("msg-1"), value)
                          : io.writeCallBackIniFile(QStringLiteral("msg-1")));
        // A second FileIo object reads here, so the answer cannot come from members of the one
        // that wrote.
        QCOMPARE(FileIo().readCallBackIniFile(QStringLiteral("msg-1")), expected);
        QVERIFY(!io.readCallBackIniFile(QStringLiteral("never-written")));
        QVERIFY(QFile::exists(testenv::dataFolder() + QStringLiteral("/filecallback.log")));
    }

    void rememberedDialogFolder_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString existing = testenv::documentsFolder() + QStringLiteral("/picked/report.pdf");
        const QString defaultUrl =
            QStringLiteral("file:///") + testenv::dataFolder() + QStringLiteral("/file");
        QTest::newRow("nothing-stored") << QString() << "file:///";
        // The test creates only the folder "picked", not report.pdf. The path must still come back
        // whole, file name included, so the folder's existence is what counts.
        QTest::newRow("folder-exists") << existing << QStringLiteral("file:///") + existing;
        // The folder "gone" is not created, so the stored path is dropped in favour of the "file"
        // entry in the data folder.
        QTest::newRow("folder-deleted")
            << testenv::documentsFolder() + QStringLiteral("/gone/report.pdf") << defaultUrl;
        // Without a slash there is no folder part to look for, and the text comes back behind the
        // prefix unchanged.
        QTest::newRow("no-separator") << "report.pdf"
                                      << "file:///report.pdf";
    }
    void rememberedDialogFolder() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QDir().mkpath(testenv::documentsFolder() + QStringLiteral("/picked"));
        FileIo io;
        // An empty row skips the write altogether, so the read meets the state init left rather
        // than a stored empty path.
        if (!stored.isEmpty()) {
            io.writeinifilepath(stored);
            QCOMPARE(io.readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("filepath")), stored);
        }
        QCOMPARE(io.readinifilepath(), expected);
    }

    void sentRecordReplacedAndNeedsFile() {
        const QString first = testenv::documentsFolder() + QStringLiteral("/first/a.txt");
        const QString second = testenv::documentsFolder() + QStringLiteral("/second/a.txt");
        QVERIFY(writeFile(first));
        QVERIFY(writeFile(second));
        FileIo io;
        io.writeiniSendfilenotes(first, QStringLiteral("a.txt"), QStringLiteral("1579054830"));
        QCOMPARE(io.readiniSendfilenotes(QStringLiteral("a.txt"), QStringLiteral("1579054830")), first);
        // Same name and same time as the first write, so this must replace that record. Name and
        // time together form the key: one second later, 1579054831, finds nothing.
        io.writeiniSendfilenotes(second, QStringLiteral("a.txt"), QStringLiteral("1579054830"));
        QCOMPARE(io.readiniSendfilenotes(QStringLiteral("a.txt"), QStringLiteral("1579054830")), second);
        QCOMPARE(io.readiniSendfilenotes(QStringLiteral("a.txt"), QStringLiteral("1579054831")), QString());
        // The record itself stays in place; only its file goes. The file of the replaced record
        // still exists, so falling back to the older path would fail the next check too.
        QVERIFY(QFile::remove(second));
        QCOMPARE(io.readiniSendfilenotes(QStringLiteral("a.txt"), QStringLiteral("1579054830")), QString());
    }

    void receivedRecordByUuidAndName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uuid");
        QTest::newRow("plain") << "a.txt"
                               << "4f1c2d3e-0000-4000-8000-00000000abcd";
        // An empty uuid is a key like any other: the record is found with "" and missed with "x".
        QTest::newRow("empty-uuid") << "a.txt"
                                    << "";
        // Brackets, equals sign and semicolon have a meaning in INI syntax and the name is partly
        // non-ASCII, so it must survive being written and read as part of a record.
        QTest::newRow("special-characters") << "报告 [1]=x;y.txt"
                                            << "u-1";
    }
    void receivedRecordByUuidAndName() {
        QFETCH(QString, name);
        QFETCH(QString, uuid);
        const QString stored = cacheFolder("file") + name;
        QVERIFY(writeFile(stored));
        FileIo io;
        io.writeiniRevfilenotes(stored, name, QStringLiteral("1579054830"), uuid);
        // The time passed here differs from the one written, yet the record is found. Received
        // files are looked up by name and uuid, unlike sent ones, where the time decides.
        QCOMPARE(io.readiniRevfilenotes(name, QStringLiteral("anything"), uuid), stored);
        QCOMPARE(io.readiniRevfilenotes(name, QString(), uuid + QStringLiteral("x")), QString());
        QCOMPARE(io.readiniRevfilenotes(name + QStringLiteral("x"), QString(), uuid), QString());
        QVERIFY(QFile::remove(stored));
        QCOMPARE(io.readiniRevfilenotes(name, QStringLiteral("1579054830"), uuid), QString());
    }

    void checkcallbackIsAlwaysFalse() { QVERIFY(!FileIo().checkcallbackMSG(QStringLiteral("10.0.0.1"))); }

    void versionMark() {
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        // Outside Windows, QSettings takes the registry-style name below as a file name relative
        // to the current directory. Working in a temporary folder keeps that file out of the place
        // the test was started from.
        QDir::setCurrent(folder.path());
        FileIo().setVersion(QStringLiteral("2020.01.15.1"));
        QSettings store(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\zelk"),
                        QSettings::NativeFormat);
        QCOMPARE(store.value(QStringLiteral("zelk")).toString(), QStringLiteral("2020.01.15.1"));
        // The current directory belongs to the whole process, and the temporary folder is deleted
        // when the function ends, so it has to be left first.
        QDir::setCurrent(previous);
    }

    void presenceCheck_data() {
        QTest::addColumn<QString>("present");     // file put into this month's folder, relative to it
        QTest::addColumn<QString>("recordUuid");  // uuid of a record for a.txt pointing at it; "-" for none
        QTest::addColumn<QString>("askUuid");
        QTest::addColumn<bool>("expected");
        // Built at run time because the conversion uses local time: in UTC the name is
        // a[2020-01-15_02-20-30].txt, elsewhere the hour or day may differ.
        const QString stamped =
            QStringLiteral("a") +
            QDateTime::fromSecsSinceEpoch(1579054830).toString(QStringLiteral("[yyyy-MM-dd_hh-mm-ss]")) +
            QStringLiteral(".txt");
        QTest::newRow("record-for-uuid") << "a.txt"
                                         << "u1"
                                         << "u1" << true;
        QTest::newRow("never-received") << ""
                                        << "-"
                                        << "u1" << false;
        QTest::newRow("time-stamped-file") << stamped << "-"
                                           << "u1" << true;
        QTest::newRow("plain-file-no-record") << "a.txt"
                                              << "-"
                                              << "u1" << true;
        // A record under another uuid does not count against the plain file, so u1 still gets
        // true. In the next row the same file has a record with an empty uuid, and then the answer
        // for u1 is false.
        QTest::newRow("plain-file-of-other-uuid") << "a.txt"
                                                  << "u2"
                                                  << "u1" << true;
        QTest::newRow("plain-file-recorded-empty-uuid") << "a.txt"
                                                        << ""
                                                        << "u1" << false;
    }
    void presenceCheck() {
        QFETCH(QString, present);
        QFETCH(QString, recordUuid);
        QFETCH(QString, askUuid);
        QFETCH(bool, expected);
        FileIo io;
        if (!present.isEmpty()) {
            QVERIFY(writeFile(cacheFolder("file") + present));
        }
        // "-" means no record at all, while an empty string writes a record whose uuid is empty;
        // the last row depends on that difference.
        if (recordUuid != QLatin1String("-")) {
            io.writeiniRevfilenotes(cacheFolder("file") + present, QStringLiteral("a.txt"), QString(),
                                    recordUuid);
        }
        QCOMPARE(io.findfilepathissame(QStringLiteral("a.txt"), QStringLiteral("1579054830"), askUuid),
                 expected);
        // Removes this row's file, since a leftover a.txt would make a later "never-received"
        // check come out true.
        QDir(cacheFolder("file")).removeRecursively();
    }

    void presenceCheckIgnoresFoldersAndEscapes() {
        FileIo io;
        // Creates a folder with the name of the file asked for; mere existence of the path must
        // not count as a received file.
        QDir().mkpath(cacheFolder("file") + QStringLiteral("a.txt"));
        QVERIFY(!io.findfilepathissame(QStringLiteral("a.txt"), QStringLiteral("1579054830"),
                                       QStringLiteral("u")));
        // The file really exists one level above the cache folder, so a false answer means the
        // path was refused, not that nothing was there. ".." likewise names a folder that exists.
        QVERIFY(writeFile(cacheFolder("file") + QStringLiteral("../outside.txt")));
        QVERIFY(!io.findfilepathissame(QStringLiteral("../outside.txt"), QString(), QStringLiteral("u")));
        QVERIFY(!io.findfilepathissame(QStringLiteral(".."), QString(), QStringLiteral("u")));
    }
};

BRIMLO_TEST_MAIN(TestTransferRecords)
#include "tst_transferrecords.moc"
