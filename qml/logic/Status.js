.pragma library
// What the user is told about the IM connection: {kind, seconds}; kind is "online", "connecting"
// (an attempt is on its way), "retry" (the next attempt in seconds), "offline", "unavailable" (no IM
// back end) or "unresolved" (no address for the IM server).
function of(im) {
    if (im.connected)
        return { "kind": "online", "seconds": 0 }
    if (!im.wantOnline)
        return { "kind": "offline", "seconds": 0 }
    if (im.problem === "unavailable" || im.problem === "unresolved")
        return { "kind": im.problem, "seconds": 0 }
    if (im.connecting || !(im.retrySeconds > 0))
        return { "kind": "connecting", "seconds": 0 }
    return { "kind": "retry", "seconds": im.retrySeconds }
}

// Whether "connect now" makes sense.
function canRetryNow(status) {
    return status.kind === "retry"
}
