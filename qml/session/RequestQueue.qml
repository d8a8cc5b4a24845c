import QtQuick 2.15

// Requests to one back-end object whose replies carry no tag: one at a time, each reply answers the oldest.
// An entry is { start: function () -> bool, done: function (reply) }; start returning false drops the entry.
QtObject {
    id: queue

    // How long a request may wait for its reply before done(null); 0 waits for ever.
    property int timeoutMs: 15000
    property var pending: []
    property var current: null
    readonly property bool busy: current !== null

    function push(entry) {
        pending.push(entry)
        pump()
    }

    function pump() {
        while (current === null && pending.length > 0) {
            current = pending.shift()
            if (current.start() === false) {
                current = null
                continue
            }
            if (timeoutMs > 0)
                timer.restart()
        }
    }

    // The reply to the request in flight; returns that request's entry (null when none was waiting).
    function finish(reply) {
        if (current === null)
            return null
        timer.stop()
        var done = current
        current = null
        if (done.done)
            done.done(reply)
        pump()
        return done
    }

    // Forgets the waiting entries; the one in flight still takes its reply.
    function dropPending() {
        pending = []
    }

    property Timer timer: Timer {
        interval: Math.max(1, queue.timeoutMs)
        onTriggered: queue.finish(null)
    }
}
