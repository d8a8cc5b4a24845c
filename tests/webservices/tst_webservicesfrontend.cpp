/*
 * Checks that the web-service objects can be reached from QML. A small window looks up seven
 * published names and creates two registered types, tries strHexToText and transData, then logs
 * its verdict and exits with 0 or 3. The test runs that window through ProgramRunner and judges
 * both the exit code and the output.
 */
#include <QtTest>

#include "support/programrunner.h"
#include "support/testenvironment.h"

namespace {

// Exits 0 when every web-service object is reachable under its name and callable, 3 otherwise.
const QByteArray checkingWindow = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import LoginWebServer 1.0
import GetClientversion 1.0
Window {
    function brimlo() {} function about() {} function switchUser() {}
    function relogin() {} function main_quit() {} function trayIconTriggered() {}
    LoginWebServer { id: login }
    GetClientversion { id: version }
    Component.onCompleted: {
        var published = [chatGetUserInfo, chatMessageToServer, logoutWebServer, chatMessageFromServer,
                         conversationList, parseHtml, transData];
        var ok = published.every(function (o) { return o !== null && typeof o === "object"; })
            && typeof login.loginWebServer === "function"
            && typeof version.getClientversionfromSever === "function"
            && chatMessageFromServer.strHexToText("414243") === "ABC";
        transData.setData("k", "k1", "v");
        ok = ok && transData.isExist("k");
        console.log("web services published:", ok);
        Qt.callLater(function () { Qt.exit(ok ? 0 : 3) });
    }
}
)";

}  // namespace

class TestWebServicesFrontEnd : public QObject {
    Q_OBJECT
private slots:
    void objectsReachTheFrontEnd() {
        ProgramRunner runner(checkingWindow, ProgramRunner::Layout::Development);
        QVERIFY(runner.isValid());
        QCOMPARE(runner.run(), 0);
        // An exit code of 0 alone would also fit a window that closed before its check ran, so the
        // logged verdict is required too. The captured output is printed on failure.
        QVERIFY2(runner.output().contains("web services published: true"), runner.output().constData());
    }
};

BRIMLO_TEST_MAIN(TestWebServicesFrontEnd)
#include "tst_webservicesfrontend.moc"
