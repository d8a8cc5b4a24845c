// Uploads a sparse file of the given size in MiB (default 1024) to a loopback server in this process,
// or to the upload URL given as second argument, and prints what arrived; run under /usr/bin/time -v
// to see the peak resident memory.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "support/fakeoaserver.h"
#include "support/testenvironment.h"
#include "transfer/chattransferfile.h"

int main(int argc, char** argv) {
    testenv::prepare();
    QApplication app(argc, argv);
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(mebibytes * 1024 * 1024)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return 1;
    }
    file.close();

    FakeOaServer server;
    server.setRecordedBodyLimit(0);
    server.setRoute("/upload", FakeOaReply::json(R"({"status":"ok"})"));
    if (!server.start()) {
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const bool local = argc <= 2;
    const QString target = local ? server.url(QStringLiteral("/upload")) : QString::fromLocal8Bit(argv[2]);
    ChatTransferFile* upload = ChatTransferFile::getInstance();
    QObject::connect(upload, &ChatTransferFile::sigReplyMessage, &app, [&] {
        std::printf("file %lld bytes uploaded in %lld ms", mebibytes * 1024 * 1024, timer.elapsed());
        if (local) {
            const FakeOaRequest request = server.lastRequest();
            std::printf(", body %lld bytes (Content-Length %s)", request.bodySize,
                        request.header("Content-Length").constData());
        }
        std::printf("\n");
        app.quit();
    });
    upload->start(target, path, QStringLiteral("session"), QStringLiteral("u"));
    return app.exec();
}
