// Start-up of the client in its delivered layout (log sink on) to the first frame of its main window, and
// its memory once idle, against a minimal QML application loading the same front end. Needs an X display
// (DISPLAY). Prints "startup <client ms> <baseline ms> <client idle RSS KiB> <baseline idle RSS KiB>".
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "bench/benchsupport.h"
#include "support/programrunner.h"

namespace {

const QByteArray frontEnd = R"(import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Controls 2.12
ApplicationWindow {
    visible: true
    width: 960
    height: 640
    title: "Brimlo"
    property bool reported: false
    // The functions the tray calls on the root object.
    function brimlo() {}
    function about() {}
    function switchUser() {}
    function relogin() {}
    function main_quit() { Qt.quit() }
    function trayIconTriggered() {}
    onFrameSwapped: {
        if (!reported) {
            reported = true
            console.log("bench-first-frame " + Date.now())
        }
    }
    Label { anchors.centerIn: parent; text: "Brimlo" }
}
)";

const QRegularExpression marker(QStringLiteral("bench-first-frame (\\d+)"));

// Epoch milliseconds of the first frame as the front end logged it, or 0.
qint64 markerIn(const QString& text) {
    const QRegularExpressionMatch match = marker.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

QString logText(const QString& folder) {
    QString text;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(file.readAll());
        }
    }
    return text;
}

struct Sample {
    qint64 firstFrameMs = 0;
    qint64 idleRssKib = 0;
};

// Polls read() for the marker, then lets the program idle and reads its memory.
template <typename ReadOutput>
Sample measure(QProcess& process, qint64 startedAt, ReadOutput read) {
    Sample sample;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && process.state() == QProcess::Running) {
        const qint64 at = markerIn(read());
        if (at > 0) {
            sample.firstFrameMs = at - startedAt;
            break;
        }
        QThread::msleep(2);
    }
    if (sample.firstFrameMs > 0) {
        QThread::msleep(3000);
        sample.idleRssKib = benchsupport::statusKib("VmRSS", process.processId());
    }
    return sample;
}

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        fprintf(stderr, "startup benchmark needs DISPLAY\n");
        return 1;
    }

    ProgramRunner client(frontEnd);
    if (!client.isValid()) {
        return 1;
    }
    client.addEnvironment(QStringLiteral("QT_QPA_PLATFORM=xcb"));
    client.addEnvironment(QStringLiteral("QT_QUICK_BACKEND="));
    const qint64 clientStart = QDateTime::currentMSecsSinceEpoch();
    if (!client.start()) {
        return 1;
    }
    const QString logFolder = client.dataFolder() + QStringLiteral("/log");
    const Sample clientSample = measure(client.process(), clientStart, [&] { return logText(logFolder); });
    client.stop();

    QTemporaryDir baselineHome;
    QFile qml(baselineHome.path() + QStringLiteral("/main.qml"));
    if (!qml.open(QIODevice::WriteOnly) || qml.write(frontEnd) != frontEnd.size()) {
        return 1;
    }
    qml.close();
    // Same display and platform as the client, but caches of its own: sharing the client's would hand the
    // baseline the shaders and caches the client has just had to build.
    QProcessEnvironment environment = client.process().processEnvironment();
    const QString home = baselineHome.path();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // Its console lines must reach the pipe, not the system journal.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    QProcess baseline;
    baseline.setProcessEnvironment(environment);
    baseline.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    const qint64 baselineStart = QDateTime::currentMSecsSinceEpoch();
    baseline.start(QStringLiteral(BRIMLO_MINIMAL_QML_APP), {qml.fileName()});
    if (!baseline.waitForStarted(10000)) {
        return 1;
    }
    const Sample baselineSample = measure(baseline, baselineStart, [&] {
        baseline.waitForReadyRead(1);
        output += QString::fromUtf8(baseline.readAll());
        return output;
    });
    stop(baseline);
    if (baselineSample.firstFrameMs <= 0) {
        fprintf(stderr, "baseline said: %s\n", qPrintable(output + QString::fromUtf8(baseline.readAll())));
    }

    if (clientSample.firstFrameMs <= 0 || baselineSample.firstFrameMs <= 0) {
        fprintf(stderr, "no first frame (client %lld ms, baseline %lld ms)\n", clientSample.firstFrameMs,
                baselineSample.firstFrameMs);
        return 1;
    }
    printf("startup %lld %lld %lld %lld\n", clientSample.firstFrameMs, baselineSample.firstFrameMs,
           clientSample.idleRssKib, baselineSample.idleRssKib);
    return 0;
}
