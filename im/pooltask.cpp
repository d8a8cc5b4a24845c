#include "im/pooltask.h"

#include <QThreadPool>
#include <mutex>

namespace pooltask {
namespace {

std::mutex sizeLock;

void resizeGlobalPool(int change) {
    std::lock_guard<std::mutex> locker(sizeLock);
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() + change);
}

}  // namespace

void startLongRunning(std::function<void()> task) {
    // Held until the pool owns the task: the task's first step takes the lock too, so the hand-over
    // through the pool is visible to the thread sanitizer, which does not see the pool's own locks.
    std::lock_guard<std::mutex> locker(sizeLock);
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() + 1);
    pool->start([task = std::move(task)] {
        { std::lock_guard<std::mutex> handOver(sizeLock); }
        task();
        resizeGlobalPool(-1);
    });
}

}  // namespace pooltask
