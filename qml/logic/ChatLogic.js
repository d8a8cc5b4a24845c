.pragma library
// Pure helpers of the front end: payload composition and parsing, conversation bookkeeping, names and paths.
// The back end inserts payload values verbatim, so everything that goes into a payload passes through here.

var TYPE_TEXT = 0, TYPE_FILE = 1, TYPE_IMG = 2, TYPE_VOICE = 3, TYPE_SHAKING = 4, TYPE_GROUPGENERAL = 5
var typeNames = ["text", "file", "img", "voice", "shaking", "groupgeneral"]

// Text made safe for the inside of a JSON string (quotes, backslashes, control characters).
function jsonEscape(value) {
    var text = value === undefined || value === null ? "" : String(value)
    return JSON.stringify(text).slice(1, -1).replace(/\u2028/g, "\\u2028").replace(/\u2029/g, "\\u2029")
}

// The reverse of jsonEscape; text that is not a valid escaped string comes back unchanged.
function jsonUnescape(value) {
    var text = value === undefined || value === null ? "" : String(value)
    try {
        var parsed = JSON.parse('"' + text + '"')
        return typeof parsed === "string" ? parsed : text
    } catch (e) {
        return text
    }
}

// Marks that reorder how a text is drawn ("invoice\u202efdp.exe" reads as "invoiceexe.pdf").
var bidiControls = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g

// A received or uploaded file name reduced to one harmless path component.
function safeFileName(name) {
    var text = name === undefined || name === null ? "" : String(name)
    text = text.substring(Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) + 1)
    text = text.replace(/[\u0000-\u001f\u007f<>:"|?*]/g, "").replace(bidiControls, "")
    text = text.replace(/^[. ]+/, "").trim()
    if (text.length > 120) {
        var dot = text.lastIndexOf(".")
        var extension = dot > 0 && text.length - dot <= 16 ? text.substring(dot) : ""
        text = text.substring(0, 120 - extension.length) + extension
    }
    return text.length > 0 ? text : "file"
}

// A local path for a received item: inside folder (which must end in "/"), never outside it.
function cachePath(folder, uuid, name) {
    if (!folder || folder.charAt(folder.length - 1) !== "/")
        return ""
    // A uuid from outside may be of any length: the name must stay within what a file system takes.
    var prefix = String(uuid || "").replace(/[^0-9A-Za-z-]/g, "").substring(0, 64)
    return folder + (prefix.length > 0 ? prefix + "_" : "") + safeFileName(name)
}

// A size, dimension or duration from outside: a finite number from 0 to max, else 0 (unknown).
function amount(value, max) {
    var n = Number(value)
    return isFinite(n) && n > 0 && n <= max ? n : 0
}

var MAX_FILE_BYTES = 9007199254740991  // the largest integer a number holds exactly
var MAX_PICTURE_SIDE = 1000000
var MAX_VOICE_SECONDS = 86400
var MAX_SEND_TIME = 4294967295  // seconds since 1970 as an unsigned 32-bit number
var MAX_NAME_CHARS = 100

function isHttpUrl(url) {
    return typeof url === "string" && /^https?:\/\/[^\s"]+$/.test(url)
}

// "scheme://host:port" of an http(s) address, the port always written; "" for anything else.
function origin(address) {
    var match = /^(https?):\/\/(?:[^\/?#@]*@)?(\[[^\]]*\]|[^\/?#:]*)(?::([0-9]*))?(?:[\/?#]|$)/i.exec(String(address || "").trim())
    if (!match || match[2].length === 0)
        return ""
    var scheme = match[1].toLowerCase()
    var port = match[3] ? Number(match[3]) : (scheme === "https" ? 443 : 80)
    return scheme + "://" + match[2].toLowerCase() + ":" + port
}

// Whether a received picture may be fetched without the user's click: only from the OA server itself
// (same scheme, host and port), never from an address a peer chose.
function fetchesWithoutClick(fileUrl, oaBaseUrl) {
    var own = origin(oaBaseUrl)
    return isHttpUrl(fileUrl) && own.length > 0 && origin(fileUrl) === own
}

// A confirmed login names a session and a user with a numeric id in an organisation.
function isLoginSession(reply) {
    var user = reply.user
    return typeof reply.JSESSIONID1 === "string" && /^[\x21-\x7e]+$/.test(reply.JSESSIONID1)
        && user !== null && typeof user === "object" && /^[0-9]+$/.test(String(user.uid))
        && /^[0-9A-Za-z]+$/.test(String(user.oid))
}

// The data value (raw JSON text) of a file, img or voice payload, from the upload reply; "" when the
// reply is not a successful upload of that kind.
function uploadData(replyText, msgType) {
    var reply
    try {
        reply = JSON.parse(replyText)
    } catch (e) {
        return ""
    }
    if (reply === null || typeof reply !== "object" || Array.isArray(reply) || String(reply.status) !== "ok")
        return ""
    if (!isHttpUrl(reply.file_url))
        return ""
    var data = {
        "file_name": safeFileName(reply.file_name),
        "file_size": amount(reply.file_size, MAX_FILE_BYTES),
        "file_url": reply.file_url
    }
    if (msgType === TYPE_IMG) {
        if (reply.file_height === undefined)
            return ""
        data.file_height = amount(reply.file_height, MAX_PICTURE_SIDE)
        data.file_width = amount(reply.file_width, MAX_PICTURE_SIDE)
    } else if (msgType === TYPE_VOICE) {
        if (reply.voice_time === undefined)
            return ""
        data.voice_time = amount(reply.voice_time, MAX_VOICE_SECONDS)
    } else if (msgType !== TYPE_FILE) {
        return ""
    }
    return JSON.stringify(data)
}

// What a received body is: {kind: "receipt", uuid} | {kind: "message", type, data, sendTime, name, uuid,
// groupname} | {kind: "invalid"}.
function parseIncoming(body) {
    var text = body === undefined || body === null ? "" : String(body)
    if (text.indexOf("callbackmsg/") === 0)
        return { "kind": "receipt", "uuid": text.substring(12) }
    var object
    try {
        object = JSON.parse(text)
    } catch (e) {
        return { "kind": "invalid" }
    }
    if (object === null || typeof object !== "object" || Array.isArray(object)
            || typeNames.indexOf(object.type) < 0)
        return { "kind": "invalid" }
    var type = typeNames.indexOf(object.type)
    var data = object.data
    if (type === TYPE_FILE || type === TYPE_IMG || type === TYPE_VOICE) {
        if (data === null || typeof data !== "object" || !isHttpUrl(data.file_url))
            return { "kind": "invalid" }
        data = {
            "file_name": safeFileName(data.file_name),
            // As sent: the back end records a received file under a name of its own made from it.
            "payload_name": data.file_name === undefined || data.file_name === null ? "" : String(data.file_name),
            "file_size": amount(data.file_size, MAX_FILE_BYTES),
            "file_url": data.file_url,
            "file_height": amount(data.file_height, MAX_PICTURE_SIDE),
            "file_width": amount(data.file_width, MAX_PICTURE_SIDE),
            "voice_time": amount(data.voice_time, MAX_VOICE_SECONDS)
        }
    } else {
        data = data === undefined || data === null ? "" : String(data)
    }
    return {
        "kind": "message",
        "type": type,
        "data": data,
        "sendTime": amount(object.send_time, MAX_SEND_TIME),
        "name": object.name === undefined ? "" : String(object.name).substring(0, MAX_NAME_CHARS),
        "uuid": object.uuid === undefined ? "" : String(object.uuid),
        "groupname": object.groupname === undefined ? "" : String(object.groupname).substring(0, MAX_NAME_CHARS)
    }
}

// The two texts of a room message come in either order: the body (a payload, "{...}") and the routing text
// "room@host/senderNick/ownJid/id". Returns {body, room, sender}.
function parseGroupSignal(first, second) {
    var a = String(first === undefined ? "" : first), b = String(second === undefined ? "" : second)
    var body = a, routing = b
    if (a.trim().charAt(0) !== "{" && b.trim().charAt(0) === "{") {
        body = b
        routing = a
    }
    var parts = routing.split("/")
    return { "body": body, "room": parts[0] || "", "sender": parts[1] || "" }
}

function accountName(oid, uid) {
    return String(oid) + "pq" + String(uid)
}

// The user id inside an account name: the part after the first "pq" ("" when there is none).
function uidOfAccount(account) {
    var parts = String(account || "").split("pq")
    return parts.length > 1 ? parts[1] : ""
}

// Member lists for the group operations: "12,34,".
function memberList(ids) {
    var text = ""
    for (var i = 0; i < ids.length; ++i)
        text += String(ids[i]).replace(/[^0-9]/g, "") + ","
    return text
}

// One conversation entry: {id, kind: "user"|"group", name (may be empty), preview, time (seconds), unread,
// previewType}: the last message's type (-1 unknown) and its content as MessagePreview.content keeps it.
function entry(id, kind, name, previewText, time, unread, previewType) {
    return { "id": String(id), "kind": kind, "name": name || "", "preview": previewText || "",
             "time": Number(time) || 0, "unread": Number(unread) || 0, "previewType": messageType(previewType) }
}

function messageType(value) {
    return value === undefined || value === null || value === "" ? -1 : Number(value)
}

function sortByTime(list) {
    return list.sort(function (x, y) { return y.time - x.time })
}

// The list after a message arrived or was sent; an incoming message counts as unread unless its
// conversation is open.
function withMessage(list, item, incoming, openId) {
    var result = []
    var found = null
    for (var i = 0; i < list.length; ++i) {
        if (list[i].id === item.id && !found)
            found = list[i]
        else
            result.push(list[i])
    }
    var merged = entry(item.id, item.kind, item.name || (found ? found.name : ""), item.preview,
                       Math.max(item.time, found ? found.time : 0), found ? found.unread : 0, item.previewType)
    if (item.time < (found ? found.time : 0)) {
        merged.preview = found.preview
        merged.previewType = found.previewType
    }
    if (incoming && item.id !== openId)
        merged.unread += 1
    if (item.id === openId)
        merged.unread = 0
    result.push(merged)
    return sortByTime(result)
}

// The local list merged with the server's: the newer last message wins; unread counts of the same
// messages are not added twice, so the larger count wins; the open conversation has none.
function mergeConversations(local, server, openId) {
    var byId = {}
    var order = []
    function take(item) {
        var current = byId[item.id]
        if (!current) {
            byId[item.id] = entry(item.id, item.kind, item.name, item.preview, item.time, item.unread, item.previewType)
            order.push(item.id)
            return
        }
        if (item.time > current.time) {
            current.time = item.time
            current.preview = item.preview
            current.previewType = messageType(item.previewType)
        }
        if (item.name && !current.name)
            current.name = item.name
        current.unread = Math.max(current.unread, Number(item.unread) || 0)
    }
    for (var i = 0; i < local.length; ++i)
        take(local[i])
    for (var j = 0; j < server.length; ++j)
        take(server[j])
    var result = []
    for (var k = 0; k < order.length; ++k) {
        var item = byId[order[k]]
        if (item.id === openId)
            item.unread = 0
        result.push(item)
    }
    return sortByTime(result)
}

function markRead(list, id) {
    var result = []
    for (var i = 0; i < list.length; ++i) {
        var item = entry(list[i].id, list[i].kind, list[i].name, list[i].preview, list[i].time, list[i].unread,
                         list[i].previewType)
        if (item.id === id)
            item.unread = 0
        result.push(item)
    }
    return result
}

function totalUnread(list) {
    var total = 0
    for (var i = 0; i < list.length; ++i)
        total += Number(list[i].unread) || 0
    return total
}

// UTF-8 bytes of a text as lowercase hexadecimal digits (the archive's encoding of texts).
function hexFromText(value) {
    var text = String(value === undefined || value === null ? "" : value)
    var hex = ""
    function put(byte) { hex += (byte < 16 ? "0" : "") + byte.toString(16) }
    for (var i = 0; i < text.length; ++i) {
        var code = text.charCodeAt(i)
        if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length) {
            var low = text.charCodeAt(i + 1)
            if (low >= 0xdc00 && low <= 0xdfff) {
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00)
                ++i
            }
        }
        if (code >= 0xd800 && code <= 0xdfff)
            code = 0xfffd
        if (code < 0x80) {
            put(code)
        } else if (code < 0x800) {
            put(0xc0 | (code >> 6)); put(0x80 | (code & 63))
        } else if (code < 0x10000) {
            put(0xe0 | (code >> 12)); put(0x80 | ((code >> 6) & 63)); put(0x80 | (code & 63))
        } else {
            put(0xf0 | (code >> 18)); put(0x80 | ((code >> 12) & 63)); put(0x80 | ((code >> 6) & 63))
            put(0x80 | (code & 63))
        }
    }
    return hex
}

// Seconds to wait before the next attempt to reach the IM server again: 10, 20, 40, then every 60.
function retryDelay(attempt) {
    var delays = [10, 20, 40]
    return attempt < delays.length ? delays[Math.max(0, attempt)] : 60
}

// The OA base address from what the user entered: a scheme is added when missing, trailing "/" removed.
function oaBase(address) {
    var text = String(address || "").trim()
    if (text.length === 0)
        return ""
    if (!/^https?:\/\//i.test(text))
        text = "http://" + text
    return text.replace(/\/+$/, "")
}

// base + path + "?k=v&..." with every value percent-encoded.
function url(base, path, params) {
    var query = []
    for (var key in params) {
        if (params[key] !== undefined && params[key] !== null)
            query.push(key + "=" + encodeURIComponent(String(params[key])))
    }
    return base + path + (query.length > 0 ? "?" + query.join("&") : "")
}

// -1, 0, 1 as version a is older than, equal to or newer than version b ("2020.01.15.1").
function compareVersions(a, b) {
    var x = String(a || "").split("."), y = String(b || "").split(".")
    for (var i = 0; i < Math.max(x.length, y.length); ++i) {
        var p = parseInt(x[i] || "0", 10) || 0, q = parseInt(y[i] || "0", 10) || 0
        if (p !== q)
            return p < q ? -1 : 1
    }
    return 0
}

function formatSize(bytes) {
    var n = Number(bytes) || 0
    if (n < 1024) return n + " B"
    if (n < 1024 * 1024) return (n / 1024).toFixed(1) + " KB"
    if (n < 1024 * 1024 * 1024) return (n / 1024 / 1024).toFixed(1) + " MB"
    return (n / 1024 / 1024 / 1024).toFixed(2) + " GB"
}
