/*
 * Starts the whole program with a small QML front end that logs in to a local server and quits
 * once it is told that the connection is up. The test then judges the run by its exit code and by
 * the log files left in the program's data folder.
 */
#include <QDir>
#include <QtTest>

#include "support/programrunner.h"
#include "support/prosodyfixture.h"
#include "support/testenvironment.h"

namespace {

// The front end quits only on the success text, so a login that fails does not end the program
// through Qt.quit(). @PORT@ stands in for the server's port, which is known only once the server
// runs.
const QByteArray frontEnd = R"(import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    Connections {
        target: loginServer
        function onSigGetConReason(strReason) {
            console.log("front end got " + strReason)
            if (strReason === "即时通讯服务连接成功")
                Qt.quit()
        }
    }
    Component.onCompleted: loginServer.loginSeverfunction("57", "Pw-program-57", "im.example", "127.0.0.1",
                                                          "@PORT@", "2")
}
)";

// Joins the text of the files directly in the folder. A file that cannot be opened is skipped, so
// a missing log shows up as a failed search for its text.
QString readLogs(const QString& folder) {
    QString all;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly)) {
            all += QString::fromUtf8(log.readAll());
        }
    }
    return all;
}

}  // namespace

// The real program, logged in from its front end.
class TestImProgram : public QObject {
    Q_OBJECT
private slots:
    void quitsWhileConnected() {
        ProsodyFixture prosody;
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(prosody.createAccount(QStringLiteral("2pq57"), QStringLiteral("Pw-program-57")));
        ProgramRunner program(QByteArray(frontEnd).replace("@PORT@", QByteArray::number(prosody.port())));
        QVERIFY(program.isValid());
        program.addEnvironment(QStringLiteral("BRIMLO_IM_CA_FILE=") + prosody.caFile());
        program.addEnvironment(QStringLiteral("BRIMLO_XMPP_DOMAIN=") + prosody.domain());

        // Connected, and the receive and heartbeat loops do not keep the program from ending.
        const int exitCode = program.run({}, 20000);
        QVERIFY2(exitCode == 0, program.output().constData());
        const QString log = readLogs(program.dataFolder() + QStringLiteral("/log"));
        QVERIFY2(log.contains(QStringLiteral("front end got 即时通讯服务连接成功")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("登录参数 2 57 im.example 127.0.0.1")));
        // The login parameters are logged, but the password passed in the same call must not be
        // among them.
        QVERIFY(!log.contains(QStringLiteral("Pw-program-57")));
    }
};

BRIMLO_TEST_MAIN(TestImProgram)
#include "tst_improgram.moc"
