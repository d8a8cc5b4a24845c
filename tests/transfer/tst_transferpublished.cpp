/*
 * Loads a small QML window through the program itself and reads its console output, to show that
 * the transfer objects can be reached by name from the front end and that their methods can be
 * called.
 */
#include <QtTest>

#include "support/programrunner.h"
#include "support/testenvironment.h"

namespace {

// Reports what the front end sees of the transfer objects, then ends the program.
const QByteArray probingWindow = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    function brimlo() {} function about() {} function switchUser() {}
    function relogin() {} function main_quit() {} function trayIconTriggered() {}
    Component.onCompleted: {
        console.log("probe upload", typeof chatTransferFile.start, chatTransferFile.strGetUuid().length)
        console.log("probe download", typeof downLoadManager.downloadFile,
                    downLoadManager.strGetFilePath("1").indexOf("/brimlo_zelk/Cache/file/") > 0)
        Qt.callLater(Qt.quit)
    }
}
)";

}  // namespace

class TestTransferPublished : public QObject {
    Q_OBJECT
private slots:
    void frontEndReachesTransferObjects() {
        ProgramRunner runner(probingWindow, ProgramRunner::Layout::Development);
        QVERIFY(runner.isValid());
        QCOMPARE(runner.run(), 0);
        const QByteArray output = runner.output();
        // 36 is the length of a uuid without braces: 32 hex digits and 4 hyphens. The word
        // "function" shows that start is callable from QML.
        QVERIFY2(output.contains("probe upload function 36"), output.constData());
        // The closing "true" means that the file path lies inside the cache folder.
        QVERIFY2(output.contains("probe download function true"), output.constData());
    }
};

BRIMLO_TEST_MAIN(TestTransferPublished)
#include "tst_transferpublished.moc"
