// Download of a large file from nginx on loopback through the client's file download, against curl fetching
// the same file; each twice, in alternating order (client, curl, curl, client).
// Prints "download <client MB/s> <curl MB/s> <client peak RSS growth KiB>".
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/logsink.h"
#include "bench/benchsupport.h"
#include "transfer/downloadmanager.h"

namespace {

// nginx in the foreground, one process, everything under folder; serves folder/www on a free port.
class Nginx {
public:
    explicit Nginx(const QString& folder) : m_folder(folder) {}
    // Stops nginx politely first and by force after five seconds, so that it no longer uses its
    // folder when that is deleted.
    ~Nginx() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    // Each attempt takes a new port and rewrites the configuration for it. Another process can
    // take the port between the probe's close and nginx's bind, which is why one failure is not
    // final.
    bool start() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTcpServer probe;
            // Port 0 lets the system choose a free port; the probe must be closed again before
            // nginx can listen there.
            if (!probe.listen(QHostAddress::LocalHost, 0)) {
                return false;
            }
            m_port = probe.serverPort();
            probe.close();
            if (writeConfig() && launch()) {
                return true;
            }
        }
        return false;
    }
    quint16 port() const { return m_port; }

private:
    bool writeConfig() {
        QFile config(m_folder + QStringLiteral("/nginx.conf"));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        // With "daemon off" and "master_process off" the server stays in the very process that
        // m_process started, so terminate() and kill() reach it. The temporary paths keep nginx
        // from using its built-in directories. The file is flushed and closed when config goes out
        // of scope, before launch() runs.
        config.write(QStringLiteral(
                         "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                         "pid %1/nginx.pid;\nerror_log %1/error.log;\n"
                         "events { worker_connections 64; }\n"
                         "http {\n access_log off;\n sendfile on;\n"
                         " client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                         " fastcgi_temp_path %1/fastcgi; uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                         " server { listen 127.0.0.1:%2; root %1/www; }\n}\n")
                         .arg(m_folder)
                         .arg(m_port)
                         .toUtf8());
        return true;
    }
    bool launch() {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // The error log is given here as well because nginx opens one before it has read the
        // configuration.
        m_process.start(
            QStringLiteral("nginx"),
            {QStringLiteral("-p"), m_folder, QStringLiteral("-e"), m_folder + QStringLiteral("/error.log"),
             QStringLiteral("-c"), m_folder + QStringLiteral("/nginx.conf")});
        if (!m_process.waitForStarted(5000)) {
            return false;
        }
        // A started process need not be listening yet, so readiness is tested by connecting. A
        // refused connection fails at once on loopback, and the 10 ms sleep then spaces the up to
        // 200 tries.
        for (int i = 0; i < 200 && m_process.state() == QProcess::Running; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100)) {
                return true;
            }
            QThread::msleep(10);
        }
        // The same QProcess is used for the next attempt, and it can start again only once the old
        // child has ended.
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }

    QString m_folder;
    quint16 m_port = 0;
    QProcess m_process;
};

}  // namespace

int main(int argc, char** argv) {
    // Declared before nginx and therefore destroyed after it: the server is stopped before its
    // folder is removed. HOME is changed before the application object and the download manager
    // exist, so that paths taken from it fall into this temporary folder.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(home.path()).mkpath(QStringLiteral("Documents/brimlo_zelk"));
    QDir(home.path()).mkpath(QStringLiteral("nginx/www"));
    QCoreApplication app(argc, argv);
    // Log lines go to the daily log file as in the delivered program.
    qInstallMessageHandler(outputMessage);
    // The argument is a size in MiB; the default 1024 << 20 is 1073741824 bytes.
    const qint64 bytes = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) << 20;

    const QString served = home.path() + QStringLiteral("/nginx/www/payload.bin");
    if (!benchsupport::writeFile(served, bytes)) {
        return 1;
    }
    Nginx nginx(home.path() + QStringLiteral("/nginx"));
    if (!nginx.start()) {
        fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/payload.bin").arg(nginx.port());

    DownLoadManager* manager = DownLoadManager::getInstance();
    const QString target = manager->strGetFilePath(QStringLiteral("1")) + QStringLiteral("payload.bin");
    // VmHWM is the highest resident size so far and includes the set-up above. Curl and nginx are
    // separate processes and do not count towards it.
    const qint64 peakBefore = benchsupport::statusKib("VmHWM");
    // Gives the seconds of one download, or -1 on failure. Success, error and timeout all quit the
    // same loop, so the finished flag tells the first from the other two.
    auto clientDownload = [&]() -> double {
        QEventLoop loop;
        bool finished = false;
        // The loop is the context object of these connections, so they vanish with it when the
        // lambda returns. The manager outlives each run and would otherwise call into dead local
        // variables on the next one.
        QObject::connect(manager, &DownLoadManager::signalReplyFinished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QObject::connect(manager, &DownLoadManager::signalDownloadError, &loop, &QEventLoop::quit);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        manager->downloadFile(url, QStringLiteral("payload.bin"), QStringLiteral("1"), QStringLiteral("0"),
                              QStringLiteral("bench@127.0.0.1"), QStringLiteral("bench-uuid"));
        loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        // The file must also have the full size, as a short one would make the client look too
        // fast. The clock has already been read, so this check costs no measured time.
        const bool whole = finished && QFileInfo(target).size() == bytes;
        if (!whole) {
            fprintf(stderr, "client download failed (%lld of %lld bytes at %s)\n", QFileInfo(target).size(),
                    bytes, qPrintable(target));
        }
        // Removed after failures too, so that every run starts without an old file.
        QFile::remove(target);
        return whole ? seconds : -1;
    };
    const QString curlTarget = home.path() + QStringLiteral("/curl.bin");
    auto curlDownload = [&]() -> double {
        const double seconds = benchsupport::runSeconds(
            QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), curlTarget, url});
        const bool whole = seconds >= 0 && QFileInfo(curlTarget).size() == bytes;
        if (!whole) {
            fprintf(stderr, "curl download failed\n");
        }
        QFile::remove(curlTarget);
        return whole ? seconds : -1;
    };

    double clientSeconds = 0;
    double curlSeconds = 0;
    for (const bool clientFirst : {true, false}) {
        // The first pass gives client, curl and the second curl, client. The client holds places 1
        // and 4, curl 2 and 3; both add up to 5, so a steady drift in machine speed weighs equally
        // on both.
        for (const bool client : {clientFirst, !clientFirst}) {
            const double seconds = client ? clientDownload() : curlDownload();
            // The -1 must not reach the sums, where it would shorten the total time.
            if (seconds < 0) {
                return 1;
            }
            (client ? clientSeconds : curlSeconds) += seconds;
        }
    }
    const qint64 peakGrowth = benchsupport::statusKib("VmHWM") - peakBefore;
    // Each sum covers two downloads, hence 2 * bytes, and MB means 1e6 bytes: with the default
    // size and 4 seconds in total, 2147483648 / 4 / 1e6 prints as 536.9.
    printf("download %.1f %.1f %lld\n", 2 * bytes / clientSeconds / 1e6, 2 * bytes / curlSeconds / 1e6,
           peakGrowth);
    return 0;
}
