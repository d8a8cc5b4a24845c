// Records per second through the log sink from four threads, against a writer that keeps its file open.
// Prints one line: "logsink <sink records/s> <open-file records/s>".
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/logsink.h"

namespace {

constexpr int kThreads = 4;

double recordsPerSecond(int perThread, const std::function<void(int)>& writeRecord) {
    std::vector<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(QThread::create([perThread, &writeRecord] {
            for (int i = 0; i < perThread; ++i) {
                writeRecord(i);
            }
        }));
    }
    QElapsedTimer timer;
    timer.start();
    for (QThread* thread : threads)
        thread->start();
    for (QThread* thread : threads)
        thread->wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    qDeleteAll(threads);
    return kThreads * perThread / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(home.path()).mkpath(QStringLiteral("Documents/brimlo_zelk"));
    QCoreApplication app(argc, argv);
    const int perThread = argc > 1 ? atoi(argv[1]) : 5000;
    const QString text =
        QStringLiteral("LoginServer::onStreamEvent: 客户端即将进行身份验证. benchmark record");

    const QMessageLogContext context(nullptr, 0, nullptr, nullptr);
    const double sink = recordsPerSecond(perThread, [&](int) { outputMessage(QtDebugMsg, context, text); });

    QFile open(home.path() + QStringLiteral("/open.txt"));
    open.open(QIODevice::WriteOnly | QIODevice::Append);
    QMutex lock;
    const double baseline = recordsPerSecond(perThread, [&](int) {
        const QString record =
            logsink::formatRecord(QtDebugMsg, nullptr, 0, text, QDateTime::currentDateTime()) +
            QStringLiteral("\r\n");
        QMutexLocker locker(&lock);
        open.write(record.toUtf8());
        open.flush();
    });
    printf("logsink %.0f %.0f\n", sink, baseline);
    return 0;
}
