/*
 * Checks which file or folder a DownLoadManager asks the desktop to open, and what it reports when
 * that fails. A recording desktop takes the place of the real one in init(), so each test calls
 * the manager and then compares the URLs gathered in m_desktop.opened. The files and records a
 * test needs are written to the cache folders first, because the manager chooses its target from
 * what it finds there. Two tests go further out: one puts the real desktop back for a single
 * question, the other starts a real shell script and downloads from a local server.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "local/desktop.h"
#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/recordingdesktop.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/downloadmanager.h"

namespace {

using testfiles::cacheFolder;
using testfiles::readFile;
using testfiles::writeFile;

// One send time shared by the name of the stamped file and the sendTime arguments, so the two
// agree unless a row changes one on purpose.
const qint64 kSeconds = 1579054830;

}  // namespace

class TestOpenFiles : public QObject {
    Q_OBJECT
private slots:
    // The documents folder is emptied so that a file left there by an earlier row can't be found
    // by the next. The recording desktop is a member that lives through all rows, hence its list
    // is cleared here too.
    void init() {
        QDir(testenv::documentsFolder()).removeRecursively();
        QDir().mkpath(testenv::dataFolder());
        Desktop::install(&m_desktop);
        m_desktop.opened.clear();
    }
    // Installing null takes the recording desktop out of use, so no pointer to m_desktop stays
    // installed after the test object is gone.
    void cleanup() { Desktop::install(nullptr); }

    void startExeFindsTheFile_data() {
        QTest::addColumn<bool>("recorded");  // a record for the uuid points into last month's folder
        QTest::addColumn<bool>("stampedExists");
        QTest::addColumn<QString>("sendTime");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("expected");  // "recorded", "stamped" or "given"
        const QString seconds = QString::number(kSeconds);
        const QString millis = seconds + QStringLiteral("456");
        // Both candidates exist here, so this row fixes the order: the recorded path is preferred
        // to the stamped name.
        QTest::newRow("record-wins") << true << true << seconds << "u1"
                                     << "recorded";
        // The record is written under u1 whatever this column says, so asking for u2 must pass
        // over it and fall back to the stamped name.
        QTest::newRow("record-other-uuid") << true << true << seconds << "u2"
                                           << "stamped";
        // 1579054830456 carries milliseconds, yet has to lead to the file stamped for second
        // 1579054830.
        QTest::newRow("stamped-13-digits") << false << true << millis << "u1"
                                           << "stamped";
        QTest::newRow("stamped-10-digits") << false << true << seconds << "u1"
                                           << "stamped";
        // One second later makes a different stamp, so the stamped file on disk doesn't match and
        // the given path is used.
        QTest::newRow("stamped-other-time") << false << true << QString::number(kSeconds + 1) << "u1"
                                            << "given";
        QTest::newRow("nothing-found") << false << false << seconds << "u1"
                                       << "given";
        // A record exists for u1, but an empty uuid must not match it; with no stamped file
        // either, the given path remains.
        QTest::newRow("record-empty-uuid") << true << false << seconds << ""
                                           << "given";
    }
    void startExeFindsTheFile() {
        QFETCH(bool, recorded);
        QFETCH(bool, stampedExists);
        QFETCH(QString, sendTime);
        QFETCH(QString, uuid);
        QFETCH(QString, expected);
        const QString thisMonth = cacheFolder("file");
        const QString given = thisMonth + QStringLiteral("report.pdf");
        // The stamp goes between base name and suffix, in local time. With the clock set to UTC,
        // 1579054830 gives report[2020-01-15_02-20-30].pdf.
        const QString stamped = thisMonth + QStringLiteral("report") +
                                QDateTime::fromSecsSinceEpoch(kSeconds).toString("[yyyy-MM-dd_hh-mm-ss]") +
                                QStringLiteral(".pdf");
        // addMonths(-1) cuts the day to the length of the shorter month, so 31 March becomes the
        // end of February and the folder is last month's on any day of the run.
        const QString lastMonthFile =
            cacheFolder("file", QString(), QDateTime::currentDateTime().addMonths(-1)) +
            QStringLiteral("report.pdf");
        QVERIFY(writeFile(given));
        if (recorded) {
            QVERIFY(writeFile(lastMonthFile));
            FileIo().writeiniRevfilenotes(lastMonthFile, "report.pdf", sendTime, "u1");
        }
        if (stampedExists) {
            QVERIFY(writeFile(stamped));
        }
        // Turns the word in the row into the path built above, since the paths depend on the
        // test's folders and aren't known in the data function.
        const QString target = expected == "recorded"  ? lastMonthFile
                               : expected == "stamped" ? stamped
                                                       : given;

        DownLoadManager manager;
        // The same arguments go in twice, first for the file and then for its folder, so the list
        // below must hold the target followed by the folder around it. For a recorded file that is
        // last month's folder, not the given one.
        manager.startExe("ignored.exe", given, sendTime, false, uuid);
        manager.startExe("ignored.exe", given, sendTime, true, uuid);
        QCOMPARE(m_desktop.opened, (QList<QUrl>{QUrl::fromLocalFile(target),
                                                QUrl::fromLocalFile(QFileInfo(target).absolutePath())}));
    }

    // Calling by name with fewer arguments works only while those shorter signatures are
    // registered with Qt's meta-object system, as QML calls need. Removing a default argument
    // would make invokeMethod return false. The file a.txt isn't written, and its path still has
    // to reach the desktop.
    void startExeShortFormsFromTheFrontEnd() {
        const QString given = cacheFolder("file") + QStringLiteral("a.txt");
        DownLoadManager manager;
        QVERIFY(QMetaObject::invokeMethod(&manager, "startExe", Q_ARG(QString, "x"), Q_ARG(QString, given),
                                          Q_ARG(QString, QString::number(kSeconds))));
        QVERIFY(QMetaObject::invokeMethod(&manager, "startExe", Q_ARG(QString, "x"), Q_ARG(QString, given),
                                          Q_ARG(QString, QString::number(kSeconds)), Q_ARG(bool, true)));
        QVERIFY(QMetaObject::invokeMethod(&manager, "startSendfileExe", Q_ARG(QString, given)));
        QCOMPARE(m_desktop.opened, (QList<QUrl>{QUrl::fromLocalFile(given),
                                                QUrl::fromLocalFile(QFileInfo(given).absolutePath()),
                                                QUrl::fromLocalFile(given)}));
    }

    // The path holds a space and Chinese characters, which must come through to the URL unchanged.
    // The second call is expected to give everything before the last slash.
    void startSendfileExeFileOrFolder() {
        const QString sent = testenv::home() + QStringLiteral("/out box/报告.pdf");
        DownLoadManager manager;
        manager.startSendfileExe(sent, false);
        manager.startSendfileExe(sent, true);
        QCOMPARE(m_desktop.opened,
                 (QList<QUrl>{QUrl::fromLocalFile(sent),
                              QUrl::fromLocalFile(testenv::home() + QStringLiteral("/out box"))}));
    }

    // Nothing else tells the user: the desktop's refusal and a file gone from disk are both reported.
    void openThatFailsIsReported_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("desktopTakesIt");
        QTest::addColumn<bool>("handler");  // some program is set for the file
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("reported");
        QTest::newRow("opened") << true << true << true << false << false;
        QTest::newRow("desktop-refuses") << true << false << true << false << true;
        // The desktop would accept the file in this row, so the report comes from the handler
        // question alone.
        QTest::newRow("no-program-for-it") << true << true << false << false << true;
        QTest::newRow("file-gone") << false << true << true << false << true;
        QTest::newRow("folder-opened") << true << true << true << true << false;
        QTest::newRow("folder-refused") << true << false << true << true << true;
    }
    void openThatFailsIsReported() {
        QFETCH(bool, exists);
        QFETCH(bool, desktopTakesIt);
        QFETCH(bool, handler);
        QFETCH(bool, folder);
        QFETCH(bool, reported);
        const QString path = cacheFolder("file") + QStringLiteral("odd.xyz");
        // The folder is made in each row, so "file-gone" lacks nothing but the file itself.
        QDir().mkpath(cacheFolder("file"));
        if (exists) {
            QVERIFY(writeFile(path));
        }
        m_desktop.answer = desktopTakesIt;
        m_desktop.handlerAnswer = handler;
        DownLoadManager manager;
        QSignalSpy failed(&manager, &DownLoadManager::signalOpenFailed);
        const QString target = folder ? QFileInfo(path).absolutePath() : path;
        manager.startExe("x", path, QString::number(kSeconds), folder, "u1");
        manager.startSendfileExe(path, folder);
        // The answers go back to true before the first check, because a failing QCOMPARE leaves
        // the function at once. init() clears just the list of opened URLs, so a refusal left here
        // would spread to later tests.
        m_desktop.answer = true;
        m_desktop.handlerAnswer = true;
        // Both calls reach the desktop in each row, even for a file that is gone; the report comes
        // in addition to the attempt, not in place of it.
        QCOMPARE(m_desktop.opened.size(), 2);
        // One signal per call: startExe and startSendfileExe each report their own failure, making
        // 2 or 0.
        QCOMPARE(failed.count(), reported ? 2 : 0);
        if (reported) {
            // The signal names what was to be opened, which is the folder in the folder rows.
            QCOMPARE(failed.first().first().toString(), target);
        }
    }

    // The real desktop asks the freedesktop tools which program opens a file; stand-ins answer here.
    void desktopAsksWhichProgramOpensAFile_data() {
        QTest::addColumn<QString>("tool");  // the one tool on the path; empty: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("handled");
        QTest::newRow("xdg-mime-knows") << "xdg-mime"
                                        << "notes.txt" << true;
        QTest::newRow("xdg-mime-none") << "xdg-mime"
                                       << "data.unknown-kind" << false;
        QTest::newRow("gio-knows") << "gio"
                                   << "notes.txt" << true;
        QTest::newRow("gio-none") << "gio"
                                  << "data.unknown-kind" << false;
        // Without a tool there is no answer to go by, and the desktop then has to assume that some
        // program exists, so that no false failure is reported.
        QTest::newRow("no-tool") << ""
                                 << "data.unknown-kind" << true;
        // An empty name leaves the path at the home folder. The script would print nothing for a
        // folder's type, so true here can't come from its output.
        QTest::newRow("folder") << "xdg-mime"
                                << "" << true;
    }
    void desktopAsksWhichProgramOpensAFile() {
        QFETCH(QString, tool);
        QFETCH(QString, name);
        QFETCH(bool, handled);
        // Each row gets a folder of its own, named after the row, so that a tool written for one
        // row isn't on the path of another.
        const QString bin = testenv::home() + QStringLiteral("/bin-") + QString(QTest::currentDataTag());
        QDir().mkpath(bin);
        if (tool == QLatin1String("xdg-mime")) {
            // The third argument is the type in "xdg-mime query default text/plain". For other
            // types the script prints nothing and still exits with 0, so the answer has to be read
            // from the output and not from the exit code.
            QVERIFY(writeFile(bin + QStringLiteral("/xdg-mime"),
                              "#!/bin/sh\n[ \"$3\" = text/plain ] && echo viewer.desktop\nexit 0\n"));
        } else if (tool == QLatin1String("gio")) {
            // In "gio mime text/plain" the type is the second argument. This script prints a line
            // in both cases, so having output isn't enough: the text itself must be told apart.
            QVERIFY(writeFile(bin + QStringLiteral("/gio"),
                              "#!/bin/sh\nif [ \"$2\" = text/plain ]; then echo \"Default application for "
                              "$2: viewer.desktop\"; else echo \"No default applications for $2\"; fi\n"));
        }
        if (!tool.isEmpty()) {
            // A file without the execute bit wouldn't be run from the path, and the row would then
            // behave like "no-tool".
            QFile::setPermissions(bin + QLatin1Char('/') + tool,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString path = testenv::home() + QLatin1Char('/') + name;
        if (!name.isEmpty()) {
            // The length 4 is needed because the data begins with a NUL byte; without it the array
            // would end there and be empty.
            QVERIFY(writeFile(path, name.endsWith(QLatin1String(".txt")) ? QByteArray("some text")
                                                                         : QByteArray("\0\x01\x02\x03", 4)));
        }
        const QByteArray savedPath = qgetenv("PATH");
        // The path is replaced and not extended, so the tools installed on the machine can't
        // answer. The scripts get by with /bin/sh and its built-in commands.
        qputenv("PATH", bin.toLocal8Bit());
        // Null brings back the real desktop for one question. The recording desktop and the old
        // path are restored before the check, since a failing check would leave the function with
        // both still changed.
        Desktop::install(nullptr);
        const bool answer = Desktop::current().hasHandlerFor(path);
        Desktop::install(&m_desktop);
        qputenv("PATH", savedPath);
        QCOMPARE(answer, handled);
    }

    void receivedFilePathFromTheRecords() {
        const QString stored = cacheFolder("file", QString(), QDateTime::currentDateTime().addMonths(-1)) +
                               QStringLiteral("plan.pdf");
        QVERIFY(writeFile(stored));
        FileIo().writeiniRevfilenotes(stored, "plan.pdf", QString::number(kSeconds), "u1");
        DownLoadManager manager;
        // Exact name, time and uuid find the record. The next calls show what may vary: a folder
        // in front of the name and an empty time still match, another uuid doesn't.
        QCOMPARE(manager.receivedFilePath("plan.pdf", QString::number(kSeconds), "u1"), stored);
        QCOMPARE(manager.receivedFilePath("docs/plan.pdf", QString(), "u1"), stored);
        QCOMPARE(manager.receivedFilePath("plan.pdf", QString(), "u2"), QString());
        QVERIFY(QFile::remove(stored));
        // The record is still there, but its file has been removed, so the answer must be empty
        // and not a path that leads nowhere.
        QCOMPARE(manager.receivedFilePath("plan.pdf", QString::number(kSeconds), "u1"), QString());
    }

    void startExploreExePassesBackslashFolder() {
        FakeOaServer server;
        QVERIFY(server.start());
        server.setRoute("/m.doc", FakeOaReply::withBody("doc"));
        // A stand-in program that writes down its arguments.
        const QString program = testenv::home() + QStringLiteral("/explorer-stand-in");
        const QString argsFile = testenv::home() + QStringLiteral("/explorer-args");
        // The script writes the argument count and then each argument on its own line. It fills a
        // temporary file and renames it, so the polling below can't read a half-written result.
        QVERIFY(writeFile(
            program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0-args.tmp\" && mv \"$0-args.tmp\" \"" +
                         argsFile.toUtf8() + "\"\n"));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        DownLoadManager manager;
        manager.startExploreExe(program, "m.doc", server.url("/m.doc"));
        const QString folder = cacheFolder("file").chopped(1);  // as the program is given it
        QString expected = folder;
        expected.replace('/', '\\');
        expected += '\\';
        // The program runs as a process of its own, hence the polling. The leading 1 shows that
        // the folder arrived as a single argument.
        QTRY_COMPARE(readFile(argsFile), "1\n" + expected.toUtf8() + "\n");
        QTRY_COMPARE(readFile(folder + QStringLiteral("/m.doc")), QByteArray("doc"));

        // Again while the first program may still run: it starts once more.
        QFile::remove(argsFile);
        manager.startExploreExe(program, "m.doc", server.url("/m.doc"));
        QTRY_COMPARE(readFile(argsFile), "1\n" + expected.toUtf8() + "\n");
        // Still one request after two calls: the second starts the program without fetching m.doc
        // again.
        QCOMPARE(server.requestCount(), 1);
    }

private:
    // Installed by pointer in init(). Its answers outlive a test, so a test that changes them has
    // to set them back.
    RecordingDesktop m_desktop;
};

BRIMLO_TEST_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
