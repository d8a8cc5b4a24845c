import QtQuick 2.15
import "../logic/NotificationRules.js" as Rules
import "../logic/MessagePreview.js" as Preview

// Desktop notices of received messages while the window is not active or shows another conversation; a
// click on a notice asks for its conversation. Settings "notify/desktop" = "0" turns them off; "notify/sound"
// = "0" silences the back end's message tones (it reads the setting at every tone).
QtObject {
    id: notifications

    property var backend
    property var chats
    property bool windowActive: false
    property bool enabled: backend ? backend.readSetting("notify", "desktop") !== "0" : false
    property bool soundOn: backend ? backend.readSetting("notify", "sound") !== "0" : false

    signal openRequested(string conversation, string kind, string name)

    function setEnabled(on) {
        enabled = on
        if (backend)
            backend.writeSetting("notify", "desktop", on ? "1" : "0")
    }

    function setSoundOn(on) {
        soundOn = on
        if (backend)
            backend.writeSetting("notify", "sound", on ? "1" : "0")
    }

    property Connections received: Connections {
        target: notifications.chats
        function onMessageReceived(conversation, kind, title, message) {
            if (!notifications.backend || !notifications.backend.notifier)
                return
            if (!Rules.shouldNotify(notifications.enabled, notifications.windowActive,
                                    notifications.chats.openConversation, conversation, message.mine))
                return
            var preview = Preview.ofMessage(message)
            var body = kind === "group" ? message.senderName + ": " + preview : preview
            notifications.backend.notifier.notify(conversation, title, body)
        }
        function onOpenConversationChanged() {
            if (notifications.backend && notifications.backend.notifier)
                notifications.backend.notifier.withdraw(notifications.chats.openConversation)
        }
    }

    property Connections clicked: Connections {
        target: notifications.backend ? notifications.backend.notifier : null
        ignoreUnknownSignals: true
        function onActivated(conversation) {
            var row = notifications.chats.rowOf(conversation)
            var entry = row >= 0 ? notifications.chats.entryAt(row) : null
            notifications.openRequested(conversation, entry ? entry.kind : "user", entry ? entry.name : "")
        }
    }
}
