// Records per second through the log sink from four threads, against a writer that keeps its file open and
// writes the same records with the same clock. A third writer opens, appends and closes the file for each
// record like the sink, and does nothing else: the most a sink under that rule can reach. Each is measured
// twice, in one order and in the reverse one (sink, open file, reopening, then reopening, open file, sink).
// Prints one line: "logsink <sink records/s> <open-file records/s> <open-append-close records/s>".
#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <mutex>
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
    auto sinkRun = [&] {
        return recordsPerSecond(perThread, [&](int) { outputMessage(QtDebugMsg, context, text); });
    };

    const QByteArray openPath = QFile::encodeName(home.path() + QStringLiteral("/open.txt"));
    const int open = ::open(openPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::mutex lock;
    auto writerRun = [&] {
        return recordsPerSecond(perThread, [&](int) {
            QByteArray record = logsink::recordTail(QtDebugMsg, nullptr, 0, text);
            std::lock_guard<std::mutex> locker(lock);
            record.prepend(logsink::recordStamp(logsink::localNow()));
            record += "\r\n";
            if (::write(open, record.constData(), size_t(record.size())) != record.size()) {
                fprintf(stderr, "write failed\n");
            }
        });
    };
    const QByteArray sinkFile = QFile::encodeName(logsink::logFolder() + QLatin1Char('/') +
                                                  logsink::logFileName(QDate::currentDate(), QString()));
    auto reopeningRun = [&] {
        return recordsPerSecond(perThread, [&](int) {
            QByteArray record = logsink::recordTail(QtDebugMsg, nullptr, 0, text);
            const int file = ::open(sinkFile.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            {
                std::lock_guard<std::mutex> locker(lock);
                record.prepend(logsink::recordStamp(logsink::localNow()));
                record += "\r\n";
                if (::write(file, record.constData(), size_t(record.size())) != record.size()) {
                    fprintf(stderr, "write failed\n");
                }
            }
            ::close(file);
        });
    };
    // Each writer twice, in one order and then in the reverse one; harmonic means: the rate over all
    // records of both runs.
    const std::vector<std::function<double()>> writers = {sinkRun, writerRun, reopeningRun};
    std::vector<double> seconds(writers.size(), 0.0);
    for (const bool forward : {true, false}) {
        for (size_t i = 0; i < writers.size(); ++i) {
            const size_t writer = forward ? i : writers.size() - 1 - i;
            seconds[writer] += 1 / writers[writer]();
        }
    }
    ::close(open);
    const double sink = 2 / seconds[0];
    const double baseline = 2 / seconds[1];
    const double reopening = 2 / seconds[2];
    printf("logsink %.0f %.0f %.0f\n", sink, baseline, reopening);
    return 0;
}
