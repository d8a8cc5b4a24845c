// Upload of a large file through the client's upload, against curl posting the same multipart body to the
// same server: the development OA server of the build tree ("oa", the default), or a loopback sink that
// only reads the body ("sink", which shows the client's own limit). Each uploads twice, after one untimed
// upload. Prints "upload <client MB/s> <curl MB/s> <client peak RSS growth KiB>"; the OA server's own peak
// RSS goes to standard error.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/logsink.h"
#include "bench/benchsupport.h"
#include "bench/devoaprocess.h"
#include "transfer/chattransferfile.h"
#include "transfer/uploadbody.h"

namespace {

// An upload reply of the OA server that took the whole file.
bool storedWhole(const QByteArray& reply, qint64 bytes) {
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(reply, &error).object();
    return error.error == QJsonParseError::NoError &&
           object.value(QStringLiteral("status")).toString() == QLatin1String("ok") &&
           qint64(object.value(QStringLiteral("file_size")).toDouble()) == bytes;
}

bool writeBody(const QString& bodyPath, const QString& payloadPath) {
    QFile body(bodyPath);
    QFile payload(payloadPath);
    if (!body.open(QIODevice::WriteOnly) || !payload.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool written = body.write(UploadBody::head(payloadPath)) > 0;
    while (written && !payload.atEnd()) {
        const QByteArray block = payload.read(1 << 20);
        written = body.write(block) == block.size();
    }
    return written && body.write(UploadBody::tail()) > 0;
}

// Each timed upload starts with no dirty pages left by the one before, so neither pays for the other's
// writeback: the OA server's stored copies are removed and the rest is written out.
void settleDisk(const benchsupport::DevOaProcess* oa) {
    if (oa) {
        QDir(oa->storedFilesFolder()).removeRecursively();
    }
    ::sync();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(home.path()).mkpath(QStringLiteral("Documents/brimlo_zelk"));
    QCoreApplication app(argc, argv);
    // Log lines go to the daily log file as in the delivered program.
    qInstallMessageHandler(outputMessage);
    const qint64 bytes = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) << 20;
    const bool toSink = argc > 2 && QByteArray(argv[2]) == "sink";

    const QString path = home.path() + QStringLiteral("/payload.bin");
    if (!benchsupport::writeFile(path, bytes)) {
        fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::unique_ptr<benchsupport::SinkServer> sink;
    std::unique_ptr<benchsupport::DevOaProcess> oa;
    QString url;
    QByteArray session = "bench-session";
    if (toSink) {
        sink = std::make_unique<benchsupport::SinkServer>(
            R"({"status":"ok","file_path":"/upload/payload.bin"})");
        if (!sink->isListening()) {
            fprintf(stderr, "no sink server\n");
            return 1;
        }
        url = QStringLiteral("http://127.0.0.1:%1/upload").arg(sink->port());
    } else {
        oa = std::make_unique<benchsupport::DevOaProcess>(QStringLiteral(BRIMLO_DEV_OA),
                                                          home.path() + QStringLiteral("/oa"));
        if (!oa->start()) {
            return 1;
        }
        url = oa->baseUrl() + QStringLiteral("/upload?kind=file");
        session = oa->session();
    }
    const qint64 bodyBytes = UploadBody::head(path).size() + bytes + UploadBody::tail().size();
    const auto accepted = [&](const QByteArray& reply) {
        return toSink ? sink->lastBodyBytes() == bodyBytes && reply.contains("\"status\":\"ok\"")
                      : storedWhole(reply, bytes);
    };

    // curl streaming the same body from a file; a negative time when the server did not take it all.
    const QString bodyPath = home.path() + QStringLiteral("/body.bin");
    const QString replyPath = home.path() + QStringLiteral("/curl-reply.json");
    if (!writeBody(bodyPath, path)) {
        fprintf(stderr, "cannot write %s\n", qPrintable(bodyPath));
        return 1;
    }
    const auto curlUpload = [&] {
        settleDisk(oa.get());
        const double seconds = benchsupport::runSeconds(
            QStringLiteral("curl"),
            {QStringLiteral("-sS"), QStringLiteral("-o"), replyPath, QStringLiteral("-X"),
             QStringLiteral("POST"), QStringLiteral("-T"), bodyPath, QStringLiteral("-b"),
             QStringLiteral("JSESSIONID1=") + QString::fromLatin1(session), QStringLiteral("-H"),
             QStringLiteral("Content-Type: multipart/form-data; boundary=") +
                 QString::fromLatin1(UploadBody::boundary),
             QStringLiteral("-H"), QStringLiteral("Expect:"), url});
        QFile reply(replyPath);
        return seconds >= 0 && reply.open(QIODevice::ReadOnly) && accepted(reply.readAll()) ? seconds : -1.0;
    };
    // The first large upload on a fresh server is slower for whoever makes it: an untimed one goes first.
    if (curlUpload() < 0) {
        fprintf(stderr, "warm-up upload failed\n");
        return 1;
    }

    // The client's upload, from start to its reply signal; a negative time when the server did not take it.
    const auto clientUpload = [&] {
        settleDisk(oa.get());
        QEventLoop loop;
        QByteArray reply;
        const QMetaObject::Connection replied =
            QObject::connect(ChatTransferFile::getInstance(), &ChatTransferFile::sigReplyMessage, &loop,
                             [&](int, int, const QString& text) {
                                 reply = text.toUtf8();
                                 loop.quit();
                             });
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        ChatTransferFile::getInstance()->start(url, path, QString::fromLatin1(session), QStringLiteral("1"));
        loop.exec();
        QObject::disconnect(replied);
        if (!accepted(reply)) {
            fprintf(stderr, "client upload failed: %s\n", reply.constData());
            return -1.0;
        }
        return timer.nsecsElapsed() / 1e9;
    };

    // Each side goes once before and once after the other, so neither always meets the disk in the same
    // state.
    const qint64 peakBefore = benchsupport::statusKib("VmHWM");
    double clientSeconds = 0;
    double curlSeconds = 0;
    for (const bool clientFirst : {true, false}) {
        for (const bool client : {clientFirst, !clientFirst}) {
            const double seconds = client ? clientUpload() : curlUpload();
            if (seconds < 0) {
                fprintf(stderr, "%s upload failed\n", client ? "client" : "curl");
                return 1;
            }
            (client ? clientSeconds : curlSeconds) += seconds;
        }
    }
    const qint64 peakGrowth = benchsupport::statusKib("VmHWM") - peakBefore;
    if (oa) {
        fprintf(stderr, "development OA server peak RSS %lld KiB\n",
                benchsupport::statusKib("VmHWM", oa->pid()));
    }
    printf("upload %.1f %.1f %lld\n", 2 * bodyBytes / clientSeconds / 1e6, 2 * bodyBytes / curlSeconds / 1e6,
           peakGrowth);
    return 0;
}
