/*
 * Starts the program through ProgramRunner with small front ends and checks what a run leaves
 * behind: its exit code, the day's log, and setting.ini in the runner's data folder. The normal
 * cases use a window that quits once loaded; two others give no usable QML and expect -1. The
 * files are read after run() returns, through setting() and todaysLog().
 */
#include <QDate>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "support/programrunner.h"
#include "support/testenvironment.h"

namespace {

// A front end that ends the program as soon as it has loaded.
const QByteArray quittingWindow = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    function brimlo() {} function about() {} function switchUser() {}
    function relogin() {} function main_quit() {} function trayIconTriggered() {}
    Component.onCompleted: Qt.callLater(Qt.quit)
}
)";

// Opens the file anew on each call, so it sees what the finished run wrote. A missing key comes
// back as an empty string, which is how the tests express that nothing was stored.
QString setting(const ProgramRunner& runner, const QString& key) {
    QSettings settings(runner.dataFolder() + QStringLiteral("/setting.ini"), QSettings::IniFormat);
    return settings.value(key).toString();
}

// Gives an empty array when the day's file cannot be opened, which developmentLayout() takes as no
// log having been written there.
QByteArray todaysLog(const ProgramRunner& runner) {
    QFile file(runner.dataFolder() + QStringLiteral("/log/") + QDate::currentDate().toString("yyyy-MM-dd") +
               QStringLiteral(".txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void writesLogAndSettings() {
        ProgramRunner runner(quittingWindow);
        QVERIFY(runner.isValid());
        QCOMPARE(runner.run(), 0);
        const QByteArray log = todaysLog(runner);
        QVERIFY2(log.contains(" Debug: File:(") && log.contains("Apple!\r\n"), log.constData());
        QVERIFY(log.contains("------ Brimlo版本号: 2020.01.15.1 ------\r\n"));
        QVERIFY(log.contains("Application FilePath: " + runner.programPath().toUtf8()));
        QCOMPARE(setting(runner, "def/autologinMode"), QStringLiteral("2020.01.15.1"));
        QCOMPARE(setting(runner, "login/switchUser"), QString());
    }

    void switchUserArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << QStringList{"switchUser"} << "1";
        QTest::newRow("other-case") << QStringList{"switchuser"} << "";
        // The word counts in the first position and in exact case; here it comes second, so
        // nothing is stored.
        QTest::newRow("second-argument") << QStringList{"x", "switchUser"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }
    void switchUserArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        ProgramRunner runner(quittingWindow);
        QCOMPARE(runner.run(arguments), 0);
        QCOMPARE(setting(runner, "login/switchUser"), expected);
    }

    void autologinModeRewrittenOnlyWhenDifferent_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("older") << "2019.01.01.1";
        QTest::newRow("current") << "2020.01.15.1";
    }
    void autologinModeRewrittenOnlyWhenDifferent() {
        QFETCH(QString, stored);
        ProgramRunner runner(quittingWindow);
        QDir().mkpath(runner.dataFolder());
        {
            // The inner scope matters: the QSettings destructor writes pending values to disk, and
            // a later write would undo the ageing of the file.
            QSettings settings(runner.dataFolder() + QStringLiteral("/setting.ini"), QSettings::IniFormat);
            settings.setValue("def/autologinMode", stored);
            settings.setValue("def/marker", "kept");
        }
        // Aged, so that a rewrite shows in the modification time.
        const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
        {
            QFile file(runner.dataFolder() + "/setting.ini");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(before, QFileDevice::FileModificationTime));
        }
        QCOMPARE(QFileInfo(runner.dataFolder() + "/setting.ini").lastModified(), before);
        QCOMPARE(runner.run(), 0);
        QCOMPARE(setting(runner, "def/autologinMode"), QStringLiteral("2020.01.15.1"));
        QCOMPARE(setting(runner, "def/marker"), QStringLiteral("kept"));
        const bool rewritten = QFileInfo(runner.dataFolder() + "/setting.ini").lastModified() != before;
        // For "older" the strings differ and the time must have moved; for "current" they match
        // and the file must be untouched.
        QCOMPARE(rewritten, stored != QLatin1String("2020.01.15.1"));
    }

    void missingFrontEndExitsWithMinusOne() {
        // Braces make this an object; runner(QByteArray()) in parentheses would declare a
        // function. The log line checked below shows that logging starts even when there is no
        // front end to load.
        ProgramRunner runner{QByteArray()};
        QCOMPARE(runner.run(), -1);
        QVERIFY(todaysLog(runner).contains("Apple!"));
    }

    void frontEndWithErrorExitsWithMinusOne() {
        ProgramRunner runner("import QtQuick 2.15\nItem { this is not qml }\n");
        QCOMPARE(runner.run(), -1);
    }

    void developmentLayout() {
        ProgramRunner runner(quittingWindow, ProgramRunner::Layout::Development);
        QCOMPARE(runner.run(), 0);
        // In this layout the messages arrive on the console and the log file stays empty, while
        // settings are still written.
        QVERIFY2(runner.output().contains("Apple!"), runner.output().constData());
        QVERIFY(todaysLog(runner).isEmpty());
        QCOMPARE(setting(runner, "def/autologinMode"), QStringLiteral("2020.01.15.1"));
    }
};

BRIMLO_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
