.pragma library
.import "MessageDates.js" as Dates
// The message records the views show: every record has every role, with the role's type, so that a
// ListModel built from them never meets an undefined member.

var roles = ["uuid", "mine", "senderName", "senderUid", "type", "text", "fileName", "payloadName", "fileSize", "fileUrl",
             "imgWidth", "imgHeight", "voiceTime", "time", "delivered", "localPath", "progress", "status", "day"]

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

function number(value) {
    return Number(value) || 0
}

// A bubble lays out at most this much of a text: laying out one long word takes the square of its
// length (80 000 characters took 1.5 s, 2 MB many minutes), and the whole window waits for it. The
// record keeps the whole text.
var maxShownChars = 10000

function shownText(value) {
    var whole = text(value)
    if (whole.length <= maxShownChars)
        return whole
    var cut = maxShownChars
    var last = whole.charCodeAt(cut - 1)
    if (last >= 0xd800 && last <= 0xdbff)
        --cut
    return whole.substring(0, cut) + "…\n" + qsTranslate("MessageBubble", "（消息过长，只显示了开头）")
}

// parsed: {type, data (text, or the file object of types 1-3), sendTime, uuid}.
function make(parsed, mine, senderName, senderUid) {
    var data = parsed.data
    var isFile = data !== null && typeof data === "object"
    var file = isFile ? data : {}
    return {
        "uuid": text(parsed.uuid), "mine": !!mine, "senderName": text(senderName), "senderUid": text(senderUid),
        "type": number(parsed.type), "text": isFile ? "" : text(data),
        "fileName": text(file.file_name), "payloadName": text(file.payload_name !== undefined ? file.payload_name : file.file_name),
        "fileSize": number(file.file_size), "fileUrl": text(file.file_url),
        "imgWidth": number(file.file_width), "imgHeight": number(file.file_height),
        "voiceTime": number(file.voice_time), "time": number(parsed.sendTime), "delivered": false,
        "localPath": "", "progress": 0, "status": "",
        "day": Dates.dayKey(parsed.sendTime)
    }
}

// A record's changes with the types of its roles; members that are no role are left out.
function changes(values) {
    var result = {}
    for (var key in values) {
        if (roles.indexOf(key) < 0)
            continue
        var value = values[key]
        if (key === "mine" || key === "delivered")
            result[key] = !!value
        else if (key === "type" || key === "fileSize" || key === "imgWidth" || key === "imgHeight"
                 || key === "voiceTime" || key === "time" || key === "progress")
            result[key] = number(value)
        else
            result[key] = text(value)
    }
    if (values.time !== undefined)
        result.day = Dates.dayKey(values.time)
    return result
}

// A plain copy of a record (a model row is a live object of the model).
function copy(row) {
    var result = {}
    for (var i = 0; i < roles.length; ++i)
        result[roles[i]] = row[roles[i]]
    return result
}

// The notices the back end sends into a room when members are added or removed, as they read once
// received.
function addedNotice(actingName, names) {
    return text(actingName) + "邀请" + text(names) + "加入了本群"
}

function removedNotice(actingName, names) {
    return text(actingName) + "将" + text(names) + "移出了本群"
}

// A message that follows one of the same sender within five minutes of the same day joins its group: it
// shows without the avatar and the name line again. Notices and shakes never join a group.
var groupSeconds = 300

function continuesGroup(previous, message) {
    if (!previous || !message)
        return false
    var standalone = [4, 5]
    if (standalone.indexOf(number(previous.type)) >= 0 || standalone.indexOf(number(message.type)) >= 0)
        return false
    if (!!previous.mine !== !!message.mine || text(previous.senderUid) !== text(message.senderUid))
        return false
    var gap = number(message.time) - number(previous.time)
    return gap >= 0 && gap <= groupSeconds && Dates.dayKey(previous.time) === Dates.dayKey(message.time)
}

// An own message that did not go out: its upload or sending failed or was cancelled.
function notSent(message) {
    return !!message && !!message.mine && (message.status === "failed" || message.status === "cancelled")
           && text(message.fileUrl).length === 0
}

// Such a text can be sent again, and such a file, picture or voice note uploaded again from where it lies.
function canResend(message) {
    if (!notSent(message))
        return false
    if (number(message.type) === 0)
        return message.status === "failed" && text(message.text).length > 0
    return message.type >= 1 && message.type <= 3 && text(message.localPath).length > 0
}
