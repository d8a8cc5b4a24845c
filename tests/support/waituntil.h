#pragma once

#include <functional>

// Keeps the calling thread's event loop going until done() holds or timeoutMs has passed; returns done().
// For helpers that cannot use QTRY_VERIFY (which only works inside a test function).
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
