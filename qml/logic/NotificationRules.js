.pragma library
// When a received message deserves a desktop notice, and what the notice says.

// Nothing for one's own messages, for a conversation the user is looking at, or when turned off.
function shouldNotify(enabled, windowActive, openConversationId, conversationId, fromSelf) {
    if (!enabled || fromSelf)
        return false
    return !(windowActive && openConversationId === conversationId)
}

// The preview of a message: its text, flattened, or the name of what it carries.
// kinds: the page's translated words { file, img, voice, shaking, groupgeneral } for the other types.
function preview(type, text, kinds) {
    switch (Number(type)) {
    case 0:
        return String(text === undefined || text === null ? "" : text).replace(/\s+/g, " ").trim()
    case 1: return kinds.file
    case 2: return kinds.img
    case 3: return kinds.voice
    case 4: return kinds.shaking
    case 5: return kinds.groupgeneral
    }
    return ""
}

// The tray icon's tooltip: the program, and the unread total when there is one.
function trayToolTip(programName, unreadTotal, unreadWords) {
    var total = Number(unreadTotal) || 0
    return total > 0 ? programName + " - " + unreadWords.replace("%1", total) : programName
}
