#include "support/logcapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {

QMutex captureLock;
QStringList captured;  // guarded by captureLock
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker locker(&captureLock);
        captured << message;
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

}  // namespace

LogCapture::LogCapture() {
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previousHandler);
}

QStringList LogCapture::lines() const {
    QMutexLocker locker(&captureLock);
    return captured;
}

bool LogCapture::contains(const QString& text) const {
    QMutexLocker locker(&captureLock);
    for (const QString& line : captured) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

int LogCapture::count(const QString& text) const {
    QMutexLocker locker(&captureLock);
    return captured.count(text);
}

void LogCapture::clear() {
    QMutexLocker locker(&captureLock);
    captured.clear();
}
