/*
 * Runs a small QML front end as a separate program against a local server, then judges it by its
 * exit code and its log. The program opens a browser window and an OA window; the OA page sends a
 * message, which is relayed to the QML side and logged, and the closing of that window ends the
 * program. The log is read only after the process has stopped.
 */
#include <QDate>
#include <QFile>
#include <QtTest>

#include "support/fakeoaserver.h"
#include "support/programrunner.h"
#include "support/testenvironment.h"
#include "webtesthelpers.h"

namespace {

// Opens the browser on an address with a session id, then an OA window whose page sends "SEND_MSG";
// exits 0 once the store has relayed it and the closed window has set the flag, 3 on a wrong answer.
const QByteArray frontEnd = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import Interface 1.0
import WebIEPlatform 1.0
import WebRunPlatform 1.0
Window {
    function brimlo() {} function about() {} function switchUser() {}
    function relogin() {} function main_quit() {} function trayIconTriggered() {}
    property string oa: Qt.application.arguments[1]
    Interface { id: bridge }
    WebIEPlatform { id: ie }
    WebRunPlatform {
        id: web
        on_Sig_close: {
            console.log("window closed, flag:", web._slot_returnStat());
            Qt.callLater(function () { Qt.exit(web._slot_returnStat() ? 0 : 3) });
        }
    }
    Connections {
        target: transData
        function on_sig_trigger(Key, Key1, data) { console.log("relayed:", Key, data) }
    }
    Component.onCompleted: {
        var ok = ie._GetIeVersion() === "" && !web._slot_returnStat() && typeof bridge.zelk_sms === "function";
        if (!ok) { Qt.exit(3); return }
        ie._vNewWindows_ZELKbrowser(oa + "/browse?u=1&JSESSIONID1=SECRETVALUE", "Brimlo", false);
        web._vNewWindows(oa + "/oa?JSESSIONID1=SECRETVALUE");
    }
}
)";

}  // namespace

class TestWebFrontEnd : public QObject {
    Q_OBJECT
private slots:
    void frontEndOpensWindowsAndSessionIdStaysOutOfTheLog() {
        FakeOaServer server;
        QVERIFY(server.start());
        server.setRoute("/browse", FakeOaReply::withBody("<html><head><title>browse</title></head></html>"));
        // The page's bridge may not be ready when the script starts, so it looks every 20 ms and
        // stops the timer before it sends, which makes it send once.
        server.setRoute("/oa", FakeOaReply::withBody(webtest::channelPage(
                                   "oa",
                                   "<script>var t = setInterval(function () { if (bridge) { clearInterval(t);"
                                   " send('message-1', 'room', 'SEND_MSG'); } }, 20);</script>")));
        ProgramRunner runner(frontEnd);
        QVERIFY(runner.isValid());
        // The base address reaches the QML code as arguments[1], after the program's own name.
        QVERIFY(runner.start({server.baseUrl()}));
        QTRY_VERIFY_WITH_TIMEOUT(runner.process().state() == QProcess::NotRunning, 30000);
        // Reading empties the process buffer, so the text is kept for the failure messages and for
        // the search at the end.
        const QByteArray output = runner.process().readAll();
        // Checked first, because an exit code means something only after a normal exit.
        QVERIFY2(runner.process().exitStatus() == QProcess::NormalExit, output.constData());
        QVERIFY2(runner.process().exitCode() == 0, output.constData());

        QFile log(runner.dataFolder() + QStringLiteral("/log/") +
                  QDate::currentDate().toString("yyyy-MM-dd") + QStringLiteral(".txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // The QML handler prints the key and the data but not the second key, so "room" doesn't
        // appear in this line.
        QVERIFY2(text.contains("relayed: message-1 SEND_MSG"), text.constData());
        // Only the value is masked; path, other parameters and the parameter's name stay readable
        // in the log.
        QVERIFY2(text.contains("/browse?u=1&JSESSIONID1=***"), text.constData());
        QVERIFY2(!text.contains("SECRETVALUE") && !output.contains("SECRETVALUE"), text.constData());
    }
};

BRIMLO_TEST_MAIN(TestWebFrontEnd)
#include "tst_webfrontend.moc"
