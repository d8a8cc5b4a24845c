// Upload of a large file to a loopback HTTP sink through the client's upload, against curl posting the
// same multipart body. Prints "upload <client MB/s> <curl MB/s> <client peak RSS growth KiB>".
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/logsink.h"
#include "bench/benchsupport.h"
#include "transfer/chattransferfile.h"
#include "transfer/uploadbody.h"

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(home.path()).mkpath(QStringLiteral("Documents/brimlo_zelk"));
    QCoreApplication app(argc, argv);
    // Log lines go to the daily log file as in the delivered program.
    qInstallMessageHandler(outputMessage);
    const qint64 bytes = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) << 20;

    const QString path = home.path() + QStringLiteral("/payload.bin");
    if (!benchsupport::writeFile(path, bytes)) {
        fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    benchsupport::SinkServer server(R"({"status":"ok","file_path":"/upload/payload.bin"})");
    if (!server.isListening()) {
        fprintf(stderr, "no sink server\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/upload").arg(server.port());

    // The client's upload, from start to its reply signal.
    const qint64 peakBefore = benchsupport::statusKib("VmHWM");
    QEventLoop loop;
    bool replied = false;
    QObject::connect(ChatTransferFile::getInstance(), &ChatTransferFile::sigReplyMessage, &loop, [&] {
        replied = true;
        loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    ChatTransferFile::getInstance()->start(url, path, QStringLiteral("bench-session"), QStringLiteral("1"));
    loop.exec();
    const double clientSeconds = timer.nsecsElapsed() / 1e9;
    const qint64 peakGrowth = benchsupport::statusKib("VmHWM") - peakBefore;
    const qint64 bodyBytes = UploadBody::head(path).size() + bytes + UploadBody::tail().size();
    if (!replied || server.lastBodyBytes() != bodyBytes) {
        fprintf(stderr, "client upload failed (%lld of %lld bytes)\n", server.lastBodyBytes(), bodyBytes);
        return 1;
    }

    // curl streaming the same body from a file.
    const QString bodyPath = home.path() + QStringLiteral("/body.bin");
    {
        QFile body(bodyPath);
        QFile payload(path);
        if (!body.open(QIODevice::WriteOnly) || !payload.open(QIODevice::ReadOnly)) {
            return 1;
        }
        body.write(UploadBody::head(path));
        while (!payload.atEnd()) {
            body.write(payload.read(1 << 20));
        }
        body.write(UploadBody::tail());
    }
    const double curlSeconds = benchsupport::runSeconds(
        QStringLiteral("curl"),
        {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-X"),
         QStringLiteral("POST"), QStringLiteral("-T"), bodyPath, QStringLiteral("-H"),
         QStringLiteral("Content-Type: multipart/form-data; boundary=") +
             QString::fromLatin1(UploadBody::boundary),
         QStringLiteral("-H"), QStringLiteral("Expect:"), url});
    if (curlSeconds < 0 || server.lastBodyBytes() != bodyBytes) {
        fprintf(stderr, "curl upload failed\n");
        return 1;
    }
    printf("upload %.1f %.1f %lld\n", bodyBytes / clientSeconds / 1e6, bodyBytes / curlSeconds / 1e6,
           peakGrowth);
    return 0;
}
