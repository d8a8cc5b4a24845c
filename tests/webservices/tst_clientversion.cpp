/*
 * Tests GetClientversion from two sides. A table of server replies checks which signal the version
 * query sends, and two runs of a separate program with a small QML window check the handover to
 * the updater. Those runs report through exit codes: 0 for a client that quit after starting the
 * updater, 3 or 4 for one that was told the updater did not start.
 */
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <memory>

#include "support/fakeoaserver.h"
#include "support/logcapture.h"
#include "support/programrunner.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "webservices/getclientversion.h"

// Lets a FakeOaReply travel in a QVariant, which the "reply" column and QFETCH need.
Q_DECLARE_METATYPE(FakeOaReply)

namespace {

using testfiles::readFile;

// A front end that hands over to the updater as soon as it has loaded.
const QByteArray updatingWindow =
    "import QtQuick 2.15\n"
    "import QtQuick.Window 2.15\n"
    "import GetClientversion 1.0\n"
    "Window {\n"
    "    function brimlo() {} function about() {} function switchUser() {}\n"
    "    function relogin() {} function main_quit() {} function trayIconTriggered() {}\n"
    "    GetClientversion {\n"
    "        id: version\n"
    "        onSigUpdaterNotStarted: Qt.exit(strUrl === \"http://127.0.0.1/pc/brimlo setup.exe?v=2\"\n"
    "                                        && strVersion === \"2021.03.01.1\" ? 3 : 4)\n"
    "    }\n"
    "    Component.onCompleted: Qt.callLater(function () {\n"
    "        version.openIpdatapress(\"http://127.0.0.1/pc/brimlo setup.exe?v=2\", \"2021.03.01.1\")\n"
    "    })\n"
    "}\n";

}  // namespace

class TestClientVersion : public FakeOaServerTest {
    Q_OBJECT
private slots:
    // The outcome is "success" with version and path, "error", or "none" when neither signal
    // comes.
    void versionReplies_data() {
        QTest::addColumn<FakeOaReply>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("found") << FakeOaReply::json(
                                      "{\"object\":{\"softVersionPCNO\":\"A\",\"pcfilePath\":\"B\"}}")
                               << "success A B";
        // A version that is a number, not a string, still counts as success but arrives empty,
        // hence the two spaces.
        QTest::newRow("version-number")
            << FakeOaReply::json("{\"object\":{\"softVersionPCNO\":3,\"pcfilePath\":\"B\"}}") << "success  B";
        // Valid JSON without the expected "object" gives no signal; a body that is not JSON gives
        // an error.
        QTest::newRow("no-object") << FakeOaReply::json("{\"softVersionPCNO\":\"A\"}") << "none";
        QTest::newRow("not-an-object") << FakeOaReply::json("[\"A\"]") << "none";
        QTest::newRow("empty") << FakeOaReply::json("") << "error";
        QTest::newRow("not-json") << FakeOaReply::withStatus(502, "Bad Gateway", "<html>502</html>")
                                  << "error";
        QTest::newRow("dropped") << FakeOaReply::dropped() << "error";
    }
    void versionReplies() {
        QFETCH(FakeOaReply, reply);
        QFETCH(QString, outcome);
        m_fake->setRoute("/oa/version", reply);
        GetClientversion version;
        QSignalSpy successes(&version, &GetClientversion::sigGetVersionSuccess);
        QSignalSpy errors(&version, &GetClientversion::sigGetVersionErr);
        const QString url = m_fake->url("/oa/version?type=pc");
        QStringList messages;
        {
            // The capture covers just the call, so lines logged while the reply is handled do not
            // count.
            const LogCapture log;
            version.getClientversionfromSever(url);
            messages = log.lines();
        }
        QCOMPARE(messages, QStringList({"最新包版本获取接口地址 " + url}));
        // The call has created the manager as a child of version. Its reply arrives through the
        // event loop, so a spy attached now is still in time.
        QSignalSpy finished(version.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        QTRY_COMPARE(finished.count(), 1);
        QString actual = errors.count() ? QStringLiteral("error") : QStringLiteral("none");
        if (!successes.isEmpty()) {
            actual = QStringLiteral("success %1 %2")
                         .arg(successes.at(0).at(0).toString(), successes.at(0).at(1).toString());
        }
        QCOMPARE(actual, outcome);
        // Success and error exclude each other, and neither may come twice.
        QCOMPARE(successes.count() + errors.count(), outcome == "none" ? 0 : 1);
        const FakeOaRequest request = m_fake->requests().value(0);
        QCOMPARE(request.target, QByteArray("/oa/version?type=pc"));
        QVERIFY(request.header("Cookie").isNull());
        // The manager is released after the reply, possibly a little later, so the check repeats.
        QTRY_VERIFY(version.findChildren<QNetworkAccessManager*>().isEmpty());
    }

    void handsOverToUpdaterAndQuits() {
        ProgramRunner runner(updatingWindow);
        QVERIFY(runner.isValid());
        QVERIFY(QFile::copy(QStringLiteral(BRIMLO_STANDIN_UPDATER), runner.programFolder() + "/iupdate.exe"));
        const QString record = runner.root() + "/updater-arguments.txt";
        runner.addEnvironment("BRIMLO_UPDATER_RECORD=" + record);
        QCOMPARE(runner.run({}, 20000), 0);
        // The updater may still be writing when the client has ended, so the file is polled. The
        // version comes first, and the URL with its space stays one argument.
        QTRY_COMPARE(readFile(record),
                     QByteArray("2021.03.01.1\nhttp://127.0.0.1/pc/brimlo setup.exe?v=2\n"));
    }

    // Without an updater the client does not end: it reports where the package is (the window then
    // ends with 3, which a quit of the client's own would have turned into 0).
    void staysWithoutUpdater() {
        ProgramRunner runner(updatingWindow);
        QVERIFY(runner.isValid());
        // 3 also proves that the signal carried the exact URL and version; other values would give
        // 4.
        QCOMPARE(runner.run({}, 20000), 3);
    }
};

BRIMLO_TEST_MAIN(TestClientVersion)
#include "tst_clientversion.moc"
