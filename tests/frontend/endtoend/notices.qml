import QtQuick 2.15
import QtQuick.Window 2.15
import "session"

// Drives the real front-end session for the notice and presence test. Role "writer" opens the
// conversation with the peer and writes until the text is delivered; role "reader" reports the
// conversation a notice click opens and the peer's presence. Reports are "E2E ..." lines.
Window {
    id: root
    width: 400
    height: 300
    visible: true

    function brimlo() {}
    function about() {}
    function switchUser() {}
    function relogin() {}
    function main_quit() { Qt.quit() }
    function trayIconTriggered() {}

    property string role: session.backend.readSetting("e2e", "role")
    property string peer: session.backend.readSetting("e2e", "peer")
    property string text: session.backend.readSetting("e2e", "text")
    property bool delivered: false
    property bool loginRetried: false

    function logIn() {
        session.login(session.backend.readSetting("e2e", "user"), session.backend.readSetting("e2e", "password"))
    }

    Session {
        id: session
        backend: Backend {}
    }

    Connections {
        target: session.im
        function onConnectedChanged() {
            if (!session.im.connected)
                return
            console.log("E2E online")
            if (root.role === "writer")
                session.chats.openChat(root.peer, "user", "")
        }
    }

    // An account left in the machine's shared list by an earlier run asks for a second try.
    Connections {
        target: session.account
        function onLoginErrorChanged() {
            if (session.account.loginError.length > 0 && !root.loginRetried) {
                root.loginRetried = true
                root.logIn()
            }
        }
    }

    Connections {
        target: session.notifications
        function onOpenRequested(conversation, kind, name) {
            session.chats.openChat(conversation, kind, name)
            console.log("E2E opened " + session.chats.openConversation)
        }
    }

    Connections {
        target: session.backend.presence
        function onPresenceChanged(strAccount, strStatus) { console.log("E2E presence " + strAccount + " " + strStatus) }
    }

    Connections {
        target: session.chats
        function onMessageChanged(conversation, uuid) {
            var message = session.chats.findMessage(conversation, uuid)
            if (message && message.mine && message.delivered && !root.delivered) {
                root.delivered = true
                console.log("E2E delivered")
            }
        }
    }

    // The peer may not be online yet: the text goes again until a receipt comes back.
    Timer {
        interval: 1500
        repeat: true
        running: root.role === "writer" && session.im.connected && !root.delivered
        onTriggered: session.chats.sendText(root.peer, root.text)
    }

    Component.onCompleted: logIn()
}
