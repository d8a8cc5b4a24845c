.pragma library
// Day separators and message times: today shows the time, this year the date, older messages the year too.

function pad(n) { return (n < 10 ? "0" : "") + n }

function localDate(seconds) {
    return new Date(Number(seconds) * 1000)
}

function sameDay(a, b) {
    return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()
}

// "yyyy-MM-dd" of the local day a message was sent on; "" without a time.
function dayKey(seconds) {
    if (!seconds)
        return ""
    var date = localDate(seconds)
    return date.getFullYear() + "-" + pad(date.getMonth() + 1) + "-" + pad(date.getDate())
}

// A separator goes above a message whose day differs from the message before it (or that comes first).
function needsSeparator(previousSeconds, seconds) {
    if (!seconds)
        return false
    return !previousSeconds || dayKey(previousSeconds) !== dayKey(seconds)
}

// What the separator says: { kind: "today" | "yesterday" | "thisYear" | "older", month, day, year }.
// The page turns the kind into its translated words.
function separator(seconds, nowMilliseconds) {
    var date = localDate(seconds)
    var now = nowMilliseconds ? new Date(nowMilliseconds) : new Date()
    var yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1)
    var kind = sameDay(date, now) ? "today"
             : sameDay(date, yesterday) ? "yesterday"
             : date.getFullYear() === now.getFullYear() ? "thisYear" : "older"
    return { kind: kind, month: date.getMonth() + 1, day: date.getDate(), year: date.getFullYear() }
}

// The date as far as it is needed: "" today, "MM-dd" this year, "yyyy-MM-dd" before.
function datePart(date, now) {
    if (sameDay(date, now))
        return ""
    var day = pad(date.getMonth() + 1) + "-" + pad(date.getDate())
    return date.getFullYear() === now.getFullYear() ? day : date.getFullYear() + "-" + day
}

// A message's own time: "HH:mm" today, "MM-dd HH:mm" this year, "yyyy-MM-dd HH:mm" before.
function messageTime(seconds, nowMilliseconds) {
    if (!seconds)
        return ""
    var date = localDate(seconds)
    var day = datePart(date, nowMilliseconds ? new Date(nowMilliseconds) : new Date())
    var time = pad(date.getHours()) + ":" + pad(date.getMinutes())
    return day.length > 0 ? day + " " + time : time
}

// The conversation list's time of the last message: "HH:mm" today, else only the date, as above.
function listTime(seconds, nowMilliseconds) {
    if (!seconds)
        return ""
    var date = localDate(seconds)
    var day = datePart(date, nowMilliseconds ? new Date(nowMilliseconds) : new Date())
    return day.length > 0 ? day : pad(date.getHours()) + ":" + pad(date.getMinutes())
}
