import QtQuick 2.15
import QtQuick.Window 2.15
import "session"

// Drives the real front-end session through unread counting across a relogin. The writer sends "one"
// while the reader is logged out and "two" when the reader, with the conversation open, asks for it; the
// reader reports its unread count after logging in and again after logging out and in.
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
    property string phase: "login"
    property bool firstSent: false
    property bool gotOne: false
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
            if (root.role === "writer" && !root.firstSent) {
                root.firstSent = true
                session.chats.sendText(root.peer, "one")
                console.log("E2E sent-one")
            } else if (root.role === "reader" && root.phase === "relogin") {
                settle.start()
            } else if (root.role === "reader" && root.gotOne) {
                settle.start()
            }
        }
    }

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
        target: session.chats
        function onMessageAdded(conversation, message) {
            if (message.mine || message.type !== 0)
                return
            if (root.role === "writer" && message.text === "ready") {
                session.chats.sendText(root.peer, "two")
                console.log("E2E sent-two")
            } else if (root.role === "reader" && message.text === "one" && root.phase === "login") {
                root.gotOne = true
                if (session.im.connected)
                    settle.start()
            } else if (root.role === "reader" && message.text === "two" && root.phase === "open") {
                root.phase = "read"
                settle.start()
            }
        }
    }

    // Lets the conversation list, the offline delivery and the read marker all arrive before the next step.
    Timer {
        id: settle
        interval: 3000
        onTriggered: {
            if (root.phase === "login") {
                console.log("E2E unread-after-login " + session.chats.unreadTotal)
                root.phase = "open"
                session.chats.openChat(root.peer, "user", "")
                session.chats.sendText(root.peer, "ready")
            } else if (root.phase === "read") {
                console.log("E2E unread-while-open " + session.chats.unreadTotal)
                root.phase = "relogin"
                session.logout(false)
                root.logIn()
            } else if (root.phase === "relogin") {
                console.log("E2E unread-after-relogin " + session.chats.unreadTotal)
                root.phase = "done"
            }
        }
    }

    Component.onCompleted: logIn()
}
