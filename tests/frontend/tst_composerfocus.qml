import QtQuick 2.15
import QtTest 1.15
import "../../qml"
import "../../qml/session"

// The composer keeps the keyboard when a button of the conversation is clicked: what is typed next goes on
// into the text.
TestCase {
    id: test
    name: "ComposerFocus"
    width: 520
    height: 420
    visible: true
    when: windowShown

    Component { id: fakeBackend; FakeBackend {} }
    Component { id: sessionComponent; Session {} }
    Component { id: viewComponent; ChatView { width: 520; height: 420 } }

    property var fake
    property var session
    property var view

    function init() {
        fake = createTemporaryObject(fakeBackend, test)
        session = createTemporaryObject(sessionComponent, test, { backend: fake, secondMs: 20 })
        session.login("alice", "pw")
        fake.webLogin.sigReplyMessage(JSON.stringify({
            flag: true, JSESSIONID1: "0123456789abcdef0123456789abcdef",
            user: { uid: "1", oid: "2", name: "Alice", signature: "" },
            im: { port: 5299, password: "im-pw", domain: "127.0.0.1" }
        }))
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        view = createTemporaryObject(viewComponent, test, { session: session })
        session.chats.openChat("2", "user", "Bob")
        view.enter()
    }

    function cleanup() {
        view.destroy()
        wait(0)
        session.destroy()
        wait(0)
    }

    function test_typingGoesOnAfterAClick_data() {
        return [ { tag: "shake", button: "shakeButton" }, { tag: "file", button: "fileButton" },
                 { tag: "picture", button: "pictureButton" }, { tag: "partner's history", button: "findButton", closes: true } ]
    }

    function test_typingGoesOnAfterAClick(row) {
        var input = findChild(view, "messageInput")
        tryVerify(function () { return input.activeFocus })
        keyClick(Qt.Key_A)
        var button = findChild(view, row.button)
        verify(button && button.visible)
        mouseClick(button)
        // The history search takes the keyboard for its own field; Esc gives it back.
        if (row.closes)
            keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_C)
        compare(input.text, "ab c")
        verify(input.activeFocus)
        compare(fake.single.sent.filter(function (m) { return m[0] === 4 }).length, row.button === "shakeButton" ? 1 : 0)
    }
}
