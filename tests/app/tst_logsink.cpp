/*
 * Checks the log sink in two ways: messages go through outputMessage() and the resulting files are
 * read back, while the helpers for format, time stamp, account and session ids are fed directly
 * from tables. The sink remembers a current account between calls, and that account decides which
 * file a record goes to. Since the tests share this state, init() clears the account and then
 * deletes the log folder before each test and each table row.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

#include "app/logsink.h"
#include "support/testenvironment.h"

namespace {

// Built with the sink's own naming functions for today's date; an empty account stands for the
// file used while nobody is logged in.
QString logPath(const QString& account) {
    return logsink::logFolder() + QLatin1Char('/') + logsink::logFileName(QDate::currentDate(), account);
}

// An absent file reads as empty, so a "does not contain" check also passes when the file was never
// made.
QByteArray readLog(const QString& account) {
    QFile file(logPath(account));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Calls the sink directly, without a message handler installed, so file and line are whatever the
// test passes. The defaults give "File:()Line:(0)".
void log(QtMsgType type, const QString& text, const char* file = nullptr, int line = 0) {
    QMessageLogContext context(file, line, nullptr, nullptr);
    outputMessage(type, context, text);
}

// The account is cleared the way the program does it: the sink recognises this text in a message
// and forgets the account.
void resetAccount() {
    log(QtDebugMsg, QStringLiteral("点击了切换用户"));
}

}  // namespace

class TestLogSink : public QObject {
    Q_OBJECT
private slots:
    // Only the data folder is made here. The log folder is left to the sink, which creates it when
    // it writes a record.
    void initTestCase() { QVERIFY(QDir().mkpath(testenv::dataFolder())); }
    void init() {
        // The reset is itself a logged message, so it has to come before the deletion. In the
        // other order its record would recreate the folder, which noiseLeavesNoTrace() expects to
        // be absent.
        resetAccount();
        QDir(logsink::logFolder()).removeRecursively();
    }

    void recordFormat_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("expectedTail");
        QTest::newRow("debug") << int(QtDebugMsg) << QByteArray() << 0 << " Debug: File:()Line:(0)hello";
        // Info messages have no label, which leaves two spaces before "File:".
        QTest::newRow("info-empty-label") << int(QtInfoMsg) << QByteArray() << 0 << "  File:()Line:(0)hello";
        QTest::newRow("warning-source")
            << int(QtWarningMsg) << QByteArray("a/b.cpp") << 42 << " Warning: File:(a/b.cpp)Line:(42)hello";
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray() << 0
                                  << " Critical: File:()Line:(0)hello";
        // formatRecord() only builds the text, so a fatal type can be tested here without ending
        // the process.
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray() << 0 << " Fatal: File:()Line:(0)hello";
    }
    void recordFormat() {
        QFETCH(int, type);
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, expectedTail);
        // Single digits on purpose: 9:05:07 and 3 ms must appear padded as 09:05:07:003.
        const QDateTime when(QDate(2020, 1, 15), QTime(9, 5, 7, 3));
        // A null QByteArray in the table stands for a message without a source file and is passed
        // on as a null pointer.
        const QString record = logsink::formatRecord(
            QtMsgType(type), file.isNull() ? nullptr : file.constData(), line, QStringLiteral("hello"), when);
        // The weekday's name depends on the machine's locale, so it is computed here and not
        // written into the table.
        const QString stamp = QLocale::system().toString(when, QStringLiteral("ddd"));
        QCOMPARE(record, QStringLiteral("(2020-01-15 09:05:07:003-%1)").arg(stamp) + expectedTail);
    }

    // The stamp is built by hand: the same text as the locale's own formatting, every weekday included.
    void stampMatchesTheLocale_data() {
        QTest::addColumn<QDateTime>("when");
        for (int day = 0; day < 7; ++day) {
            const QDate date = QDate(2026, 12, 21).addDays(day);
            QTest::newRow(qPrintable(date.toString(Qt::ISODate))) << QDateTime(date, QTime(13, 4, 5, 67));
        }
        QTest::newRow("midnight") << QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0, 0));
        QTest::newRow("last-millisecond") << QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59, 999));
        // A year below 1000 and single digits elsewhere, so each number in the stamp needs
        // padding.
        QTest::newRow("early-year") << QDateTime(QDate(987, 6, 5), QTime(4, 3, 2, 1));
    }
    void stampMatchesTheLocale() {
        QFETCH(QDateTime, when);
        const QString expected =
            QLatin1Char('(') +
            QLocale::system().toString(when, QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz-ddd")) +
            QLatin1Char(')');
        QCOMPARE(QString::fromUtf8(logsink::recordStamp(logsink::localTimeOf(when))), expected);
    }

    void sourceFileIsTakenLiterally() {
        // Both the file name and the text contain place markers. If the record were put together
        // with chained QString::arg() calls, a marker brought in by one value could be filled with
        // the next.
        const QString record = logsink::formatRecord(QtDebugMsg, "dir/100%1.cpp", 7, QStringLiteral("x%2"),
                                                     QDateTime::currentDateTime());
        QVERIFY2(record.endsWith(QStringLiteral(" Debug: File:(dir/100%1.cpp)Line:(7)x%2")),
                 qPrintable(record));
    }

    void writesLineWithCrLfInUtf8() {
        log(QtDebugMsg, QStringLiteral("Apple! 中文"));
        const QByteArray content = readLog(QString());
        QVERIFY(
            content.endsWith(" Debug: File:()Line:(0)" + QStringLiteral("Apple! 中文").toUtf8() + "\r\n"));
        QVERIFY(content.startsWith('('));
        // One line end means one record: nothing remains from init() or from an earlier test.
        QCOMPARE(content.count("\r\n"), 1);
    }

    void noiseLeavesNoTrace_data() {
        QTest::addColumn<QString>("text");
        // Fragments of QML engine messages. The fragment is both the row's name and the logged
        // text.
        for (const char* noise :
             {"Binding loop detected for property \"x\"", "qrc:/a.qml:3: ReferenceError: y",
              "QML Item isn't a parent or sibling", "Cannot call method 'connect' of undefined",
              "Can't assign to existing role 'x'", "Cannot specify left along with x"}) {
            QTest::newRow(noise) << QString::fromLatin1(noise);
        }
        // Contains the account marker as well as noise. The noise decides: the record is dropped
        // and the account does not become u9.
        QTest::newRow("noise-with-marker") << QStringLiteral("开始保存到共享内存账号: u9 ReferenceError");
    }
    void noiseLeavesNoTrace() {
        QFETCH(QString, text);
        log(QtWarningMsg, text);
        // Stricter than looking for an empty file: a dropped message must not even create the
        // folder.
        QVERIFY(!QDir(logsink::logFolder()).exists());
        QCOMPARE(logsink::currentAccount(), QString());
    }

    void markersSwitchTheFile() {
        log(QtDebugMsg, QStringLiteral("before"));
        log(QtDebugMsg, QStringLiteral("开始保存到共享内存账号: u1001"));
        log(QtDebugMsg, QStringLiteral("after"));
        // The account changes before the record is written, so the marker line is the first one in
        // the new account's file and not the last in the old one.
        QVERIFY(readLog(QStringLiteral("u1001")).contains("开始保存到共享内存账号: u1001"));
        QVERIFY(readLog(QStringLiteral("u1001")).contains("after"));
        QVERIFY(!readLog(QString()).contains("after"));
        QVERIFY(logPath(QStringLiteral("u1001")).endsWith(QStringLiteral("u1001.txt")));

        log(QtDebugMsg, QStringLiteral("点击了重新登录"));
        log(QtDebugMsg, QStringLiteral("back"));
        // The same on the way back: the line that ends the login already goes to the file without
        // an account.
        QVERIFY(readLog(QString()).contains("点击了重新登录"));
        QVERIFY(readLog(QString()).contains("back"));
    }

    void accountRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("account");
        // A marker with no name after it clears the account instead of keeping the previous one.
        QTest::newRow("marker-only") << QStringLiteral("开始保存到共享内存账号:") << QString();
        QTest::newRow("marker-space-name")
            << QStringLiteral("开始保存到共享内存账号: bob") << QStringLiteral("bob");
        QTest::newRow("switch") << QStringLiteral("x 点击了切换用户 y") << QString();
        QTest::newRow("relogin") << QStringLiteral("点击了重新登录") << QString();
        QTest::newRow("other") << QStringLiteral("hello") << QStringLiteral("prev");
        // The account marker is looked at first, so a name that reads like the switch message is
        // still taken as a name.
        QTest::newRow("marker-wins") << QStringLiteral("开始保存到共享内存账号: 点击了切换用户")
                                     << QStringLiteral("点击了切换用户");
    }
    void accountRules() {
        QFETCH(QString, text);
        QFETCH(QString, account);
        // "prev" as the previous account tells the three outcomes apart: kept, cleared or
        // replaced.
        QCOMPARE(logsink::accountAfter(text, QStringLiteral("prev")), account);
    }

    void hostileAccountStaysInLogFolder_data() {
        QTest::addColumn<QString>("account");
        QTest::newRow("parent") << QStringLiteral("/../../escape");
        QTest::newRow("backslash") << QStringLiteral("..\\..\\escape");
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        // Far longer than the 255 bytes or characters that common file systems allow in a name.
        QTest::newRow("long") << QString(5000, QLatin1Char('x'));
    }
    void hostileAccountStaysInLogFolder() {
        QFETCH(QString, account);
        log(QtDebugMsg, QStringLiteral("开始保存到共享内存账号: ") + account);
        log(QtDebugMsg, QStringLiteral("written"));
        // The name is taken from the folder, as the test does not fix how the sink rewrites such
        // an account. The marker record and "written" must share one file.
        const QStringList files = QDir(logsink::logFolder()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(logsink::logFolder() + QLatin1Char('/') + files.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("written"));
        // Nothing may appear as a file in the documents folder, and the next check makes sure that
        // separators in the account created no subfolder.
        QVERIFY(QDir(testenv::documentsFolder()).entryList(QDir::Files).isEmpty());
        QCOMPARE(QDir(logsink::logFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void sessionIdsHidden_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The value is replaced by three stars and the rest, the name's own spelling included,
        // stays. Here the value ends at the "&", in the rows below also at a semicolon, a quote or
        // a closing brace.
        QTest::newRow("query") << "http://oa/a.jsp?JSESSIONID1=ABC123&x=1"
                               << "http://oa/a.jsp?JSESSIONID1=***&x=1";
        QTest::newRow("end") << "url: http://oa/?JSESSIONID1=ABC"
                             << "url: http://oa/?JSESSIONID1=***";
        QTest::newRow("cookie") << "Cookie: JSESSIONID1=abc; other=2"
                                << "Cookie: JSESSIONID1=***; other=2";
        // In an encoded address the separators are encoded too: %3D stands for "=" and the %26
        // that ends the value for "&".
        QTest::newRow("encoded") << "x?u=a%3Fjsessionid1%3Dsecret%26y"
                                 << "x?u=a%3Fjsessionid1%3D***%26y";
        QTest::newRow("quoted") << "\"JSESSIONID1=v\""
                                << "\"JSESSIONID1=***\"";
        // There is nothing to hide in an empty value, so no stars are put in.
        QTest::newRow("empty-value") << "JSESSIONID1=&a"
                                     << "JSESSIONID1=&a";
        QTest::newRow("json") << "{\"JSESSIONID1\":\"7F3A9C\",\"uid\":57}"
                              << "{\"JSESSIONID1\":\"***\",\"uid\":57}";
        QTest::newRow("json-spaced") << "{ \"jsessionid1\" :\n  \"7F3A9C\" }"
                                     << "{ \"jsessionid1\" :\n  \"***\" }";
        // JSON quoted inside another string: each quote has a backslash before it, and the
        // backslash that precedes the closing quote must survive.
        QTest::newRow("json-escaped") << "reply \"{\\\"JSESSIONID1\\\":\\\"7F3A9C\\\"}\""
                                      << "reply \"{\\\"JSESSIONID1\\\":\\\"***\\\"}\"";
        QTest::newRow("json-number") << "{\"JSESSIONID1\":123456}"
                                     << "{\"JSESSIONID1\":***}";
        QTest::newRow("json-last-in-array") << "[{\"JSESSIONID1\":\"a1\"}]"
                                            << "[{\"JSESSIONID1\":\"***\"}]";
        QTest::newRow("json-single-quotes") << "{'JSESSIONID1': 'a1'}"
                                            << "{'JSESSIONID1': '***'}";
        QTest::newRow("json-encoded") << "x?r=%7B%22JSESSIONID1%22%3A%22a1b2%22%7D&y=1"
                                      << "x?r=%7B%22JSESSIONID1%22%3A%22***%22%7D&y=1";
        QTest::newRow("json-empty-value") << "{\"JSESSIONID1\":\"\"}"
                                          << "{\"JSESSIONID1\":\"\"}";
        QTest::newRow("json-other-key") << "{\"JSESSIONID2\":\"keep\"}"
                                        << "{\"JSESSIONID2\":\"keep\"}";
        QTest::newRow("mixed-case") << "Cookie: JSessionId1=abc"
                                    << "Cookie: JSessionId1=***";
        // The long s folds to "s": a case-insensitive search finds the name.
        QTest::newRow("long-s") << QStringLiteral("JSE\u017FSIONID1=abc")
                                << QStringLiteral("JSE\u017FSIONID1=***");
        // The name with no separator after it has no value, and the search must cope with the text
        // ending there.
        QTest::newRow("name-at-end") << "ends with JSESSIONID1"
                                     << "ends with JSESSIONID1";
        // Without the final 1 it is a different name, so its value stays.
        QTest::newRow("name-cut-short") << "JSESSIONID=abc"
                                        << "JSESSIONID=abc";
        QTest::newRow("none") << "plain text"
                              << "plain text";
    }
    void sessionIdsHidden() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(logsink::hideSessionIds(text), expected);
    }

    void sessionIdNeverReachesFile() {
        // The same rule through the whole path: the id must be replaced before the record reaches
        // the disk.
        log(QtDebugMsg, QStringLiteral("load http://127.0.0.1/x?JSESSIONID1=TOPSECRET"));
        const QByteArray content = readLog(QString());
        QVERIFY(content.contains("JSESSIONID1=***"));
        QVERIFY(!content.contains("TOPSECRET"));
    }

    void twoThreadsGiveWholeLines() {
        // A constant initialised with a literal can be read inside the lambdas without being
        // captured.
        const int perThread = 300;
        auto writer = [](QChar letter) {
            return QThread::create([letter] {
                for (int i = 0; i < perThread; ++i) {
                    log(QtDebugMsg, QString(80, letter));
                }
            });
        };
        // QThread::create() hands the thread to the caller. The scoped pointers delete both at the
        // end, which needs them finished, hence the waits below.
        QScopedPointer<QThread> a(writer(QLatin1Char('a'))), b(writer(QLatin1Char('b')));
        a->start();
        b->start();
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        // Splitting at the line feed leaves the carriage return on each line, and an empty last
        // part after the final line end, which the loop skips.
        const QList<QByteArray> lines = readLog(QString()).split('\n');
        int count = 0;
        for (const QByteArray& line : lines) {
            if (line.isEmpty()) {
                continue;
            }
            ++count;
            QVERIFY(line.endsWith('\r'));
            // Skips the 8 characters of "Line:(0)" and drops the carriage return. What remains
            // must be 80 equal letters; a record mixed with the other thread's would differ.
            const QByteArray text = line.mid(line.indexOf("Line:(0)") + 8).chopped(1);
            QVERIFY2(text == QByteArray(80, 'a') || text == QByteArray(80, 'b'), line.constData());
        }
        // 300 records from each thread make 600, so none was lost either.
        QCOMPARE(count, 2 * perThread);
    }

    void folderRecreatedAfterDeletion() {
        log(QtDebugMsg, QStringLiteral("one"));
        // The folder vanishes while the sink is in use, so it cannot count on a folder it made
        // earlier still being there.
        QVERIFY(QDir(logsink::logFolder()).removeRecursively());
        log(QtDebugMsg, QStringLiteral("two"));
        QVERIFY(readLog(QString()).contains("two"));
    }
};

BRIMLO_TEST_MAIN(TestLogSink)
#include "tst_logsink.moc"
