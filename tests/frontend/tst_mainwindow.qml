import QtQuick 2.15
import QtTest 1.15
import "../../qml"
import "../../qml/session"

// The main panel with a session on the fake back end.
TestCase {
    id: test
    name: "MainWindow"
    width: 900
    height: 600
    // Shown, so that the panel is laid out as in the window (a TestCase is not by itself).
    visible: true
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

    // The creator of a group lands in it, with the cursor in the composer.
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

    // Whichever way a conversation opens, its row in the list comes into sight, highlighted.
    function test_openedConversationIsInSightInTheList_data() {
        return [ { tag: "Ctrl+Tab backwards to the last", step: -1 }, { tag: "opened from the search or a notice", step: 0 } ]
    }

    function test_openedConversationIsInSightInTheList(row) {
        for (var i = 0; i < 60; ++i)
            fake.single.getSingleMsg(JSON.stringify({ type: "text", data: "hi " + i, send_time: String(1000 + i),
                                                      name: "User " + i, uuid: "m-" + i }), 100 + i)
        var list = findChild(panel, "conversationList")
        tryVerify(function () { return list.count === 60 })
        // The oldest conversation is the last row.
        if (row.step < 0)
            panel.openAdjacent(-1)
        else
            panel.open("100", "user", "User 0")
        compare(session.chats.openConversation, "100")
        var last = session.chats.rowOf("100")
        compare(last, 59)
        tryVerify(function () {
            var item = list.itemAtIndex(last)
            return item && item.highlighted && item.y >= list.contentY - 0.5
                   && item.y + item.height <= list.contentY + list.height + 0.5
        }, 2000, "the row of the open conversation is in sight")
    }
}
