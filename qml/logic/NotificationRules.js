.pragma library
// When a received message deserves a desktop notice, and what the notice says.

// Nothing for one's own messages, for a conversation the user is looking at, or when turned off.
function shouldNotify(enabled, windowActive, openConversationId, conversationId, fromSelf) {
    if (!enabled || fromSelf)
        return false
    return !(windowActive && openConversationId === conversationId)
}

// The tray icon's tooltip: the program, and the unread total when there is one.
function trayToolTip(programName, unreadTotal, unreadWords) {
    var total = Number(unreadTotal) || 0
    return total > 0 ? programName + " - " + unreadWords.replace("%1", total) : programName
}
