import QtQuick 2.15
import QtQuick.Window 2.15
import "session"

// Drives the real front-end session for the end-to-end test. The test writes the role into the
// settings file (group "e2e") and reads the "E2E ..." lines from the program's output.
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
    property string picture: session.backend.readSetting("e2e", "picture")
    property bool textDelivered: false
    property bool pictureSent: false
    property bool pictureDelivered: false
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
        function onConnectedChanged() { if (session.im.connected) console.log("E2E online") }
    }

    Connections {
        target: session.account
        function onLoginErrorChanged() {
            var error = session.account.loginError
            if (error.length === 0)
                return
            console.log("E2E login-error " + error)
            // An account left in the machine's shared list by an earlier run asks for a second try.
            if (!root.loginRetried) {
                root.loginRetried = true
                root.logIn()
            }
        }
    }

    Connections {
        target: session.chats
        function onMessageAdded(conversation, message) {
            if (message.mine)
                return
            if (message.type === 0)
                console.log("E2E text " + conversation + " " + message.text)
            else if (message.type === 1)
                console.log("E2E file " + message.fileName)
            else if (message.type === 2)
                pictureWatch.watch(conversation, message.uuid)
        }
        function onMessageChanged(conversation, uuid) {
            var message = session.chats.findMessage(conversation, uuid)
            if (!message || !message.mine || !message.delivered)
                return
            if (message.type === 0 && !root.textDelivered) {
                root.textDelivered = true
                console.log("E2E text-delivered")
            } else if (message.type === 2 && !root.pictureDelivered) {
                root.pictureDelivered = true
                console.log("E2E picture-delivered")
            }
        }
    }

    Timer {
        id: pictureWatch
        property string conversation: ""
        property string uuid: ""
        interval: 200
        repeat: true
        function watch(id, messageUuid) {
            conversation = id
            uuid = messageUuid
            start()
        }
        onTriggered: {
            var message = session.chats.findMessage(conversation, uuid)
            var path = message ? message.localPath : ""
            if (path.length > 0 && session.backend.fileIo.getfilesize(path) === message.fileSize) {
                stop()
                console.log("E2E picture-saved " + path)
            }
        }
    }

    // The sender repeats its text until a receipt comes back: the peer may not be online yet.
    Timer {
        interval: 1500
        repeat: true
        running: root.role === "sender" && session.im.connected && !root.pictureSent
        onTriggered: {
            if (!root.textDelivered) {
                session.chats.sendText(root.peer, root.text)
            } else {
                root.pictureSent = true
                session.transfers.sendFile(root.peer, root.picture, 2)
            }
        }
    }

    Component.onCompleted: {
        if (!session.backend.single || !session.backend.imLogin || !session.backend.upload || !session.backend.download) {
            console.log("E2E missing back end")
            return
        }
        logIn()
    }
}
