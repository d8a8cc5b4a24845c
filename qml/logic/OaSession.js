.pragma library
// Telling a lost OA session from other failures, and pacing the logins that renew it.

// The OA server's answer to a request whose session it no longer knows (after a restart, or when it
// has dropped the session): a JSON object {"flag": false, "msg": "会话已失效…"}. Any other refusal,
// an empty or unreadable reply, is not a lost session.
function expired(text) {
    var value
    try {
        value = JSON.parse(String(text))
    } catch (e) {
        return false
    }
    return value !== null && typeof value === "object" && !Array.isArray(value) && value.flag === false
        && typeof value.msg === "string" && value.msg.indexOf("会话已失效") === 0
}

// The pause before the attempt-th renewal in a row (1 for the first): none for the first, then
// firstMs, doubling, up to capMs.
function renewPause(attempt, firstMs, capMs) {
    if (attempt <= 1)
        return 0
    return Math.min(capMs, firstMs * Math.pow(2, attempt - 2))
}
