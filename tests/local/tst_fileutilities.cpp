/*
 * Exercises FileIo's helpers for text, paths, files, the clipboard and the time, mostly from
 * tables. A slot ending in _data fills rows, and the slot named like it runs once per row and
 * fetches the columns by name. Qt Test calls init before each of these runs, so the file tests
 * start from an empty work folder; beyond that they share m_root and the process's clipboard. The
 * expected values pin edge behaviour, such as text cut at a zero byte or an existing file left
 * alone, so a changed helper shows up as a named row.
 */
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

#include "local/fileio.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

namespace {

using testfiles::readFile;
using testfiles::writeFile;

}  // namespace

class TestFileUtilities : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row of a table as well as before each plain test. The missing-source row of
    // copyFile depends on this: the source.txt written for the rows before it must be gone.
    void init() {
        m_root = testenv::home() + QStringLiteral("/work");
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root));
    }

    void removeSubstr_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three-slashes") << "/home/u/docs///"
                                       << "/home/u/docs";
        QTest::newRow("mixed-separators") << "C:\\docs\\/\\"
                                          << "C:\\docs";
        QTest::newRow("http-kept") << "http://"
                                   << "http://";
        QTest::newRow("ends-with-http-kept") << "see http://"
                                             << "see http://";
        QTest::newRow("url-slash-removed") << "http://oa.brimlo.test/"
                                           << "http://oa.brimlo.test";
        // Unescaped, this is two slashes, two backslashes and a slash: with nothing else in the
        // text, the result is empty rather than one separator.
        QTest::newRow("only-separators") << "//\\\\/"
                                         << "";
        QTest::newRow("nothing-to-remove") << "/home/u/a.txt"
                                           << "/home/u/a.txt";
        QTest::newRow("empty") << ""
                               << "";
    }
    void removeSubstr() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FileIo().removeSubstr(text), expected);
    }

    void findfilepathUseRegExp_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no-file-url") << "/home/u/a.txt"
                                     << "";
        // Two slashes followed by a server name do not count as a local file, so this yields
        // nothing.
        QTest::newRow("two-slashes-only") << "file://server/a.txt"
                                          << "";
        QTest::newRow("one-url-line-feed") << "file:///home/u/a.txt\n"
                                           << "/home/u/a.txt---";
        // A comma ends a path, as the line feed does in the row above, but a space does not: "b
        // c.txt" comes out whole.
        QTest::newRow("two-urls-comma") << "file:///home/u/a.txt,file:///home/u/b c.txt"
                                        << "/home/u/a.txt---/home/u/b c.txt---";
        QTest::newRow("text-before-ignored") << "dropped: file:///a.txt"
                                             << "/a.txt---";
        QTest::newRow("chinese-name") << "file:///home/u/文件.txt"
                                      << "/home/u/文件.txt---";
    }
    void findfilepathUseRegExp() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FileIo().findfilepathUseRegExp(text), expected);
    }

    // Escapes are turned into bytes and the bytes read as UTF-8, so three escapes can make one
    // character: E4 B8 AD is 中.
    void percentDecoding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chinese-character") << "%E4%B8%AD"
                                           << "中";
        QTest::newRow("space") << "a%20b"
                               << "a b";
        QTest::newRow("lower-case-hex") << "%e4%b8%ad"
                                        << "中";
        QTest::newRow("escaped-percent") << "100%25"
                                         << "100%";
        // A percent sign with fewer than two characters after it cannot be an escape and is kept
        // as text, here and in the next row.
        QTest::newRow("trailing-percent") << "abc%"
                                          << "abc%";
        QTest::newRow("percent-one-before-end") << "abc%4"
                                                << "abc%4";
        // With two characters after the percent sign that are not both hex digits, the result ends
        // just before the sign: the "cd" behind it is lost too, and so is the valid 4 of "%4g" in
        // the next row.
        QTest::newRow("non-hex-cuts") << "ab%zzcd"
                                      << "ab";
        QTest::newRow("half-hex-cuts") << "ab%4gcd"
                                       << "ab";
        // The escape is valid here, but the zero byte it gives ends the text, so "cd" is dropped.
        QTest::newRow("zero-byte-cuts") << "ab%00cd"
                                        << "ab";
        // Characters that are not escaped pass through unchanged, including the emoji, which takes
        // two UTF-16 units.
        QTest::newRow("plain-text-kept") << "中文 😀"
                                         << "中文 😀";
        QTest::newRow("mixed") << "文件%2B%41.txt"
                               << "文件+A.txt";
        QTest::newRow("empty") << ""
                               << "";
    }
    void percentDecoding() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FileIo().percentEncoding2ByteArray(text), expected);
    }

    // Three bytes give four characters without padding, two bytes need one "=" and one byte needs
    // two. 中文 is six bytes in UTF-8 and so gives eight characters without padding, which fixes the
    // encoding used for the text.
    void base64_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("abc") << "abc"
                             << "YWJj";
        QTest::newRow("one-pad") << "ab"
                                 << "YWI=";
        QTest::newRow("two-pads") << "a"
                                  << "YQ==";
        QTest::newRow("chinese") << "中文"
                                 << "5Lit5paH";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Each row is checked in both directions with the same FileIo, so the pair has to round-trip.
    void base64() {
        QFETCH(QString, plain);
        QFETCH(QString, encoded);
        FileIo fileIo;
        QCOMPARE(fileIo.tobase64string(plain), encoded);
        QCOMPARE(fileIo.stringfrombase64(encoded), plain);
    }

    // Input that encoding would not produce from these results, so it is tested for decoding
    // alone.
    void base64Decoding_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("expected");
        // The space and the line feed are passed over, which leaves "YWJj", the code for "abc".
        QTest::newRow("outside-alphabet-skipped") << "YW J\nj"
                                                  << "abc";
        // Decodes to the bytes 61 00 62; the text stops at the zero byte, leaving "a".
        QTest::newRow("zero-byte-cuts") << "YQBi"
                                        << "a";
        QTest::newRow("garbage") << "!!!"
                                 << "";
    }
    void base64Decoding() {
        QFETCH(QString, encoded);
        QFETCH(QString, expected);
        QCOMPARE(FileIo().stringfrombase64(encoded), expected);
    }

    void utf8fuCutsAtNul() {
        FileIo fileIo;
        // The length of 11 is needed: six bytes for 中文, one zero byte and four for "rest". Without
        // it fromUtf8 would itself stop at the zero and the cut would go untested.
        QCOMPARE(fileIo.utf8fu(QString::fromUtf8("中文\0rest", 11)), QStringLiteral("中文"));
        QCOMPARE(fileIo.utf8fu(QStringLiteral("whole")), QStringLiteral("whole"));
    }

    // The expected column is copyFile's return value: true when the copy was made, false when the
    // destination already exists or the source is missing.
    void copyFile_data() {
        QTest::addColumn<bool>("sourcePresent");
        QTest::addColumn<bool>("destinationPresent");
        QTest::addColumn<bool>("expected");
        QTest::newRow("new-destination") << true << false << true;
        QTest::newRow("existing-destination-kept") << true << true << false;
        QTest::newRow("missing-source") << false << false << false;
    }
    void copyFile() {
        QFETCH(bool, sourcePresent);
        QFETCH(bool, destinationPresent);
        QFETCH(bool, expected);
        const QString source = m_root + QStringLiteral("/source.txt");
        // Three levels that do not exist yet, so the parents have to be made as well. The
        // destination lies outside this folder, which keeps making the folder and copying the file
        // apart.
        const QString folder = m_root + QStringLiteral("/new/deep/folder");
        const QString destination = m_root + QStringLiteral("/destination.txt");
        if (sourcePresent)
            QVERIFY(writeFile(source, "new content"));
        if (destinationPresent)
            QVERIFY(writeFile(destination, "old content"));
        QCOMPARE(FileIo().copyFile(source, destination, folder), expected);
        // Holds for the failing rows too: the folder is made whether or not the copy succeeds.
        QVERIFY(QFileInfo(folder).isDir());
        // A refused copy must leave "old content" untouched. In the missing-source row there is no
        // destination at all, and readFile is expected to give an empty array for it.
        const QByteArray content = expected             ? QByteArray("new content")
                                   : destinationPresent ? QByteArray("old content")
                                                        : QByteArray();
        QCOMPARE(readFile(destination), content);
    }

    void getfilesize() {
        FileIo fileIo;
        const QString path = m_root + QStringLiteral("/five.bin");
        // Asked before the file is written: a missing file counts as 0 bytes, not as a negative
        // number.
        QCOMPARE(fileIo.getfilesize(path), 0);
        QVERIFY(writeFile(path, "12345"));
        QCOMPARE(fileIo.getfilesize(path), 5);
    }

    // Gives the folder part of a path, but just while that folder exists. The file itself need
    // not: a.txt is never created here.
    void filepathtouppath() {
        FileIo fileIo;
        const QString folder = m_root + QStringLiteral("/folder");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(fileIo.filepathtouppath(folder + QStringLiteral("/a.txt")), folder);
        // The same path is asked about again with its folder gone, and the answer turns from the
        // folder to an empty string. A bare name, below, gives an empty string as well.
        QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(fileIo.filepathtouppath(folder + QStringLiteral("/a.txt")), QString());
        QCOMPARE(fileIo.filepathtouppath(QStringLiteral("a.txt")), QString());
    }

    // A relative path is completed from the current folder and ".." is resolved in the text of the
    // path; neither file is created for this.
    void strGetFilePath() {
        FileIo fileIo;
        QCOMPARE(fileIo.strGetFilePath(QStringLiteral("sub/a.txt")),
                 QDir::current().absoluteFilePath("sub/a.txt"));
        QCOMPARE(fileIo.strGetFilePath(QStringLiteral("/x/../y/a.txt")), QStringLiteral("/y/a.txt"));
    }

    void proposedSavePath_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("remembered-file") << "file:////home/u/docs/old.txt"
                                         << "new.png"
                                         << "/home/u/docs/new.png";
        QTest::newRow("default-folder") << "file:////home/u/Documents/brimlo_zelk/file"
                                        << "a.doc"
                                        << "/home/u/Documents/brimlo_zelk/a.doc";
        // A prefix with no path behind it counts as nothing remembered: the bare name comes back,
        // as for the empty value below.
        QTest::newRow("nothing-remembered") << "file:///"
                                            << "a.doc"
                                            << "a.doc";
        QTest::newRow("empty") << ""
                               << "a.doc"
                               << "a.doc";
        QTest::newRow("drive-path") << "file:///C:/docs/old.txt"
                                    << "a.doc"
                                    << "C:/docs/a.doc";
    }
    void proposedSavePath() {
        QFETCH(QString, remembered);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(FileIo::proposedSavePath(remembered, name), expected);
    }

    void clipboard() {
        FileIo fileIo;
        fileIo.setClipboard(QStringLiteral("中文 text"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("中文 text"));
        // Checked for its effect alone: reading the clipboard must leave its text as it was.
        fileIo.getClipboard();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("中文 text"));
    }

    void acceptDrops() {
        // A QWidget needs a QApplication, so the main made by the macro at the end has to provide
        // one.
        QWidget widget;
        FileIo fileIo;
        fileIo.setwindowAcceptDrops(&widget);
        QVERIFY(widget.acceptDrops());
        // Null must be tolerated; the check is that the call comes back.
        fileIo.setwindowAcceptDrops(nullptr);
    }

    void times() {
        FileIo fileIo;
        // The clock is read before and after the call, and the result has to lie between the two,
        // so a second that passes meanwhile does not fail the test.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const qint64 now = fileIo.getCurrTime().toLongLong();
        QVERIFY(now >= before && now <= QDateTime::currentSecsSinceEpoch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(fileIo.getCurrTimestr())
                    .hasMatch());
        QVERIFY(!fileIo.objTostring(QStringLiteral("{}")));
    }

private:
    // Set by init. The files and folders made by the tests lie below it, so removing it clears
    // them all.
    QString m_root;
};

// The .moc include has to stay below the class: a Q_OBJECT class declared in a .cpp gets its
// meta-object code that way, and would not link without it.
BRIMLO_TEST_MAIN(TestFileUtilities)
#include "tst_fileutilities.moc"
