import QtQuick 2.15

// Archive posts and read markers for the OA server, one at a time and in order. A request that gets no answer
// from the server (it is away, or what came back is not its JSON) is sent again after a pause, so a message
// sent while the OA server is down still reaches the archive once the server is back. An answer of the server,
// a refusal too, is final, except one that says the session is gone: that request waits for the renewed
// session and goes once more. Logging out forgets what is still waiting.
QtObject {
    id: posts

    property var backend
    property var account
    // The first pause before sending again; it doubles up to maxRetryMs while the server stays away.
    property int retryMs: 5000
    property int maxRetryMs: 60000
    // How long a request may wait for its reply.
    property int timeoutMs: 15000

    property var pending: []
    property var current: null
    property int pauseMs: retryMs
    // Requests not yet answered, the one in flight included.
    property int waiting: 0
    // Nothing goes out while the session is being renewed.
    property bool holdForSession: false

    function send(url) {
        if (!backend || !backend.archivePost || account.sessionId.length === 0)
            return false
        pending.push({ "url": url, "uid": account.me.uid, "sentWith": "", "repeated": false })
        pump()
        count()
        return true
    }

    function pump() {
        while (current === null && !retry.running && !holdForSession && pending.length > 0) {
            var next = pending.shift()
            if (next.uid !== account.me.uid || account.sessionId.length === 0)
                continue
            current = next
            timeout.restart()
            // The session of the moment: one renewed by logging in again serves as well.
            next.sentWith = account.sessionId
            backend.archivePost.sendMsgServer(next.sentWith, next.url)
        }
    }

    function answered(text) {
        if (text === null)
            return false
        try {
            var value = JSON.parse(text)
            return value !== null && typeof value === "object"
        } catch (e) {
            return false
        }
    }

    function finish(text) {
        if (current === null)
            return
        timeout.stop()
        var done = current
        current = null
        if (!done.repeated && account.isExpired(text)) {
            done.repeated = true
            pending.unshift(done)
            holdForSession = true
            var generation = account.generation
            var resume = function () {
                if (account.generation !== generation)
                    return
                posts.holdForSession = false
                posts.pump()
                posts.count()
            }
            account.renewSession(done.sentWith, resume, resume)
        } else if (answered(text)) {
            account.acceptReply(done.sentWith, text, null, null)
            pauseMs = retryMs
        } else {
            pending.unshift(done)
            retry.interval = pauseMs
            pauseMs = Math.min(maxRetryMs, pauseMs * 2)
            retry.restart()
        }
        pump()
        count()
    }

    function count() {
        waiting = pending.length + (current !== null ? 1 : 0)
    }

    function clear() {
        pending = []
        current = null
        timeout.stop()
        retry.stop()
        holdForSession = false
        pauseMs = retryMs
        count()
    }

    property Timer timeout: Timer {
        interval: Math.max(1, posts.timeoutMs)
        onTriggered: posts.finish(null)
    }
    property Timer retry: Timer {
        onTriggered: { posts.pump(); posts.count() }
    }
    property Connections replies: Connections {
        target: posts.backend ? posts.backend.archivePost : null
        ignoreUnknownSignals: true
        function onSigReplyMessage(text) { posts.finish(String(text)) }
    }
}
