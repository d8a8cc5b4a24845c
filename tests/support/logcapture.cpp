#include "support/logcapture.h"

#include <QtGlobal>
#include <mutex>

namespace {

std::mutex captureLock;
QStringList captured;  // guarded by captureLock
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    // A deep copy: the message's buffer is shared with the framework, whose reference counting the
    // thread sanitizer cannot see.
    const QString copy(message.constData(), message.size());
    {
        std::lock_guard<std::mutex> locker(captureLock);
        captured << copy;
    }
    // Straight to stderr: the test framework's own handler is not safe for messages from other threads.
    fprintf(stderr, "%s\n", copy.toLocal8Bit().constData());
}

}  // namespace

LogCapture::LogCapture() {
    {
        std::lock_guard<std::mutex> locker(captureLock);
        captured.clear();  // lines of an earlier capture are not this one's
    }
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previousHandler);
}

QStringList LogCapture::lines() const {
    std::lock_guard<std::mutex> locker(captureLock);
    return captured;
}

bool LogCapture::contains(const QString& text) const {
    std::lock_guard<std::mutex> locker(captureLock);
    for (const QString& line : captured) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

int LogCapture::count(const QString& text) const {
    std::lock_guard<std::mutex> locker(captureLock);
    return captured.count(text);
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> locker(captureLock);
    captured.clear();
}
