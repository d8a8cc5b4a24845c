.pragma library
// A message in one line, as the conversation list and the desktop notices show it: its text flattened, or
// the name of what it carries (a file with its name). Translated at the time it is shown, so a list kept
// across a change of language follows it.

function word(source) {
    return qsTranslate("MessagePreview", source)
}

// A preview is one line: of a long text only its start, so a peer's megabyte is never laid out or read
// aloud whole.
var maxChars = 500

function flattened(value) {
    var text = String(value === undefined || value === null ? "" : value)
    return text.substring(0, maxChars * 2).replace(/\s+/g, " ").trim().substring(0, maxChars)
}

// What of a payload's data the preview keeps: the text of texts and notices, the name of a file,
// nothing of pictures, voice notes and shakes. data: the text, or the file object of types 1-3.
function content(type, data) {
    switch (Number(type)) {
    case 0:
    case 5:
        return flattened(data)
    case 1:
        return data && typeof data === "object" ? flattened(data.file_name) : ""
    }
    return ""
}

// The line for a message of the type with the content above (an unknown type shows nothing).
function text(type, content) {
    var plain = flattened(content)
    switch (Number(type)) {
    case 0: return plain
    case 1: return plain.length > 0 ? word("[文件]") + " " + plain : word("[文件]")
    case 2: return word("[图片]")
    case 3: return word("[语音]")
    case 4: return word("[窗口抖动]")
    case 5: return plain.length > 0 ? word("[群通知]") + " " + plain : word("[群通知]")
    }
    return ""
}

// The line for a message record of a conversation (Messages.make).
function ofMessage(message) {
    return text(message.type, Number(message.type) === 1 ? message.fileName : message.text)
}
