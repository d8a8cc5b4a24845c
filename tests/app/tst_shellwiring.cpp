/*
 * Runs the program with a generated QML front end and reads back, from its console, which objects
 * QML can reach and how texts react to a language change. Each data row names a root type,
 * frontEnd() wraps a document around it, and published() searches the captured output for the
 * expected lines. The document ends the program itself through Qt.quit(), once its report is
 * printed.
 */
#include <QtTest>

#include "support/programrunner.h"
#include "support/testenvironment.h"

namespace {

// The front end reports what it sees of the shell on its console, then quits.
QByteArray frontEnd(const QByteArray& rootType) {
    // The root type is spliced between two raw strings, so "Window" yields "Window {". In the
    // script, typeof on the bare name Resize gives "undefined" when the name is missing instead of
    // throwing, so the Item row still reaches the later lines.
    return R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import TrayIconUpdate 1.0
)" + rootType +
           R"( {
    function brimlo() {} function about() {} function switchUser() {}
    function relogin() {} function main_quit() {} function trayIconTriggered() {}
    TrayIconUpdate { id: trayUpdate }
    property string boundText: qsTranslate("SelfdomSetting", "取消")
    function report() {
        console.log("resize:" + (typeof Resize))
        console.log("voice:" + (typeof chatVoiceMessage.startRecorder))
        console.log("screenshot:" + (typeof screenshot.startShot))
        console.log("zh:" + qsTranslate("SelfdomSetting", "取消"))
        translator.load("en")
        console.log("en:" + qsTranslate("SelfdomSetting", "取消"))
        console.log("bound:" + boundText)
        trayUpdate.updateTrayIconTips("tip")
        Qt.quit()
    }
    Component.onCompleted: Qt.callLater(report)
}
)";
}

}  // namespace

class TestShellWiring : public QObject {
    Q_OBJECT
private slots:
    void published_data() {
        QTest::addColumn<QByteArray>("rootType");
        QTest::addColumn<QByteArray>("resize");
        QTest::newRow("window") << QByteArray("Window") << QByteArray("resize:object");
        QTest::newRow("item") << QByteArray("Item") << QByteArray("resize:undefined");
    }
    void published() {
        QFETCH(QByteArray, rootType);
        QFETCH(QByteArray, resize);
        ProgramRunner runner(frontEnd(rootType), ProgramRunner::Layout::Development);
        QVERIFY(runner.isValid());
        QCOMPARE(runner.run(), 0);
        const QByteArray output = runner.output();
        QVERIFY2(output.contains(resize), output.constData());
        QVERIFY2(output.contains("voice:function"), output.constData());
        QVERIFY2(output.contains("screenshot:function"), output.constData());
        QVERIFY2(output.contains("zh:取消"), output.constData());
        QVERIFY2(output.contains("en:Cancel"), output.constData());
        // boundText is not assigned again after translator.load("en"), so this passes only if the
        // load made QML evaluate the binding anew.
        QVERIFY2(output.contains("bound:Cancel"), output.constData());
    }
};

BRIMLO_TEST_MAIN(TestShellWiring)
#include "tst_shellwiring.moc"
