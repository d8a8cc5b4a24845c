#include "im/pooltask.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

namespace pooltask {
namespace {

QMutex sizeLock;

void resizeGlobalPool(int change) {
    QMutexLocker locker(&sizeLock);
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() + change);
}

}  // namespace

void startLongRunning(std::function<void()> task) {
    resizeGlobalPool(+1);
    QThreadPool::globalInstance()->start([task = std::move(task)] {
        task();
        resizeGlobalPool(-1);
    });
}

}  // namespace pooltask
