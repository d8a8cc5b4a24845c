/*
 * Polls a condition while the Qt event loop keeps running, with one last check after the deadline.
 */
#include "support/waituntil.h"

#include <QDeadlineTimer>
#include <QtTest>

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return done();
        }
        QTest::qWait(5);
    }
    return true;
}
