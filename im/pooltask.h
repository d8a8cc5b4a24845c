#pragma once

#include <functional>

namespace pooltask {

// Runs a task that holds its pool thread for a long time (a receive or heartbeat loop) on the global
// thread pool. The pool grows by one thread while the task runs, so such loops never starve each
// other or the pool's short tasks, whatever the number of cores.
void startLongRunning(std::function<void()> task);

}  // namespace pooltask
