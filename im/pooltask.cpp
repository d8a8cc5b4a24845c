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
    resizeGlobalPool(+1);
    QThreadPool::globalInstance()->start([task = std::move(task)] {
        {
            // Pairs with the lock above: the hand-over through the pool is then visible to the
            // thread sanitizer too, which does not see the pool's own locks.
            std::lock_guard<std::mutex> handOver(sizeLock);
        }
        task();
        resizeGlobalPool(-1);
    });
}

}  // namespace pooltask
