import QtQuick 2.15
import QtTest 1.15
import "../../qml"
import "../../qml/session"

// The creator of a group lands in it, with the cursor in the composer.
TestCase {
    id: test
    name: "GroupCreated"
    width: 900
    height: 600
    when: windowShown

    Component { id: fakeBackend; FakeBackend {} }
    Component { id: sessionComponent; Session {} }
    Component { id: panelComponent; MainWindow { width: 900; height: 600 } }

    property var fake
    property var session
    property var panel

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
        panel = createTemporaryObject(panelComponent, test, { session: session, backend: fake })
    }

    function cleanup() {
        panel.destroy()
        wait(0)
        session.destroy()
        wait(0)
    }

    function test_newGroupOpensForItsCreator() {
        session.chats.openChat("5", "user", "Bob")
        // What create() notes before the back end makes the room (the fake has no CreateGroupRoom: QML names
        // cannot start with a capital).
        session.groups.pendingCreation = { "uuid": "g-1", "names": "Bob、Carol" }
        fake.rooms._sig_cteatGroudObj("5,6,", "1800@conference.127.0.0.1", "项目组", "1700000000")
        compare(session.chats.openConversation, "1800@conference.127.0.0.1")
        compare(session.chats.openKind, "group")
        compare(session.chats.openName, "项目组")
        tryVerify(function () { return findChild(panel, "messageInput").activeFocus })
        // The notice of its making is the first thing in it.
        compare(session.chats.messagesOf("1800@conference.127.0.0.1").map(function (m) { return m.uuid + " " + m.text }),
                ["g-1 Alice邀请Bob、Carol加入了本群"])
    }
}
