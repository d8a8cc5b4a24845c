import QtQuick 2.15
import QtTest 1.15
import "../../qml"
import "../../qml/session"

// The open conversation ends exactly at its last bubble, also when that bubble gets its height only
// after it was placed: a picture whose size the upload reply brings, a file whose buttons show once it is sent.
TestCase {
    id: test
    name: "ChatScroll"
    width: 520
    height: 420
    // Shown, as the view is in the window (a TestCase is not by itself).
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
        for (var i = 0; i < 14; ++i)
            verify(session.chats.sendText("2", "message " + i))
    }

    // The view goes before the session it shows, the session before its back end.
    function cleanup() {
        view.destroy()
        wait(0)
        session.destroy()
        wait(0)
    }

    function list() {
        return findChild(view, "messageList")
    }

    // Pixels between the bottom of the last bubble and the bottom of the list; 0 at the end.
    function gapBelowLastBubble() {
        var messages = list()
        var last = messages.itemAtIndex(messages.count - 1)
        if (!last)
            return -1
        return messages.contentY + messages.height - (last.y + last.height)
    }

    function atEnd() {
        return Math.abs(gapBelowLastBubble()) < 0.5
    }

    function received(type, data) {
        fake.single.getSingleMsg(JSON.stringify({ type: type, data: data, send_time: "100", name: "Bob",
                                                  uuid: "in-" + list().count }), 2)
    }

    function uploadReply(extra) {
        var start = fake.upload.starts[fake.upload.starts.length - 1]
        var reply = { status: "ok", file_name: "a", file_size: 120000, file_url: "http://127.0.0.1:8080/files/a" }
        for (var key in extra)
            reply[key] = extra[key]
        fake.upload.sigReplyMessage(extra.file_height ? 2 : 1, 0, JSON.stringify(reply), start[3], start[1])
    }

    function test_endsAtTheLastBubble_data() {
        return [
            { tag: "picture sent", send: function () {
                session.transfers.sendFile("2", "/tmp/photo.png", 2)
                waitForRendering(view)
                uploadReply({ file_name: "photo.png", file_width: 400, file_height: 300 })
            } },
            { tag: "file sent", send: function () {
                session.transfers.sendFile("2", "/tmp/report.pdf", 1)
                waitForRendering(view)
                uploadReply({ file_name: "report.pdf" })
            } },
            { tag: "picture received", send: function () {
                received("img", { file_name: "p.png", file_size: 5, file_url: "http://127.0.0.1:8080/files/p",
                                  file_width: 300, file_height: 400 })
            } },
            { tag: "file received", send: function () {
                received("file", { file_name: "f.zip", file_size: 5, file_url: "http://127.0.0.1:8080/files/f" })
            } }
        ]
    }

    function test_endsAtTheLastBubble(row) {
        tryVerify(atEnd, 2000, "the list starts at its end")
        row.send()
        // Long enough for late layouts to have happened; the list must then rest at the end.
        wait(100)
        waitForRendering(view)
        tryVerify(atEnd, 2000, "the list rests at the bottom of the last bubble")
        verify(list().contentHeight > list().height)
    }

    // A conversation of a few messages ends at the composer, not at the top of the view.
    function test_fewMessagesSitAtTheBottom() {
        session.chats.openChat("3", "user", "Carol")
        view.enter()
        verify(session.chats.sendText("3", "hello"))
        waitForRendering(view)
        verify(list().contentHeight < list().height, "one message fills less than the view")
        tryVerify(atEnd, 2000, "the message at the bottom")
    }

    // The user who scrolled up to read is left there when a picture arrives below.
    function test_scrolledUpStaysWhereTheUserIs() {
        tryVerify(atEnd, 2000, "the list starts at its end")
        var messages = list()
        messages.flick(0, 3000)
        tryVerify(function () { return !messages.moving && !messages.atYEnd }, 3000, "scrolled up")
        var top = messages.contentY
        received("img", { file_name: "p.png", file_size: 5, file_url: "http://127.0.0.1:8080/files/p",
                          file_width: 300, file_height: 400 })
        wait(100)
        compare(messages.contentY, top)
    }

    // Scrolled up, the user is shown that messages came in below and gets back to them with one click;
    // at the end the button is gone.
    function test_jumpBackToTheNewest() {
        tryVerify(atEnd, 2000, "the list starts at its end")
        var jump = findChild(view, "jumpToLatest")
        verify(jump)
        verify(!jump.visible)
        var messages = list()
        messages.flick(0, 3000)
        tryVerify(function () { return !messages.moving && !messages.atYEnd }, 3000, "scrolled up")
        verify(jump.visible)
        compare(jump.unseen, 0)
        received("text", "one")
        received("text", "two")
        compare(jump.unseen, 2)
        // Older pages put in above are not news.
        session.chats.listOf("2").addPage([{ "uuid": "old-1", "mine": false, "senderName": "Bob", "senderUid": "2",
                                             "type": 0, "text": "old", "time": 1, "day": "1970-01-01" }])
        compare(jump.unseen, 2)
        mouseClick(jump)
        tryVerify(atEnd, 2000, "back at the newest message")
        verify(!jump.visible)
        compare(jump.unseen, 0)
    }
}
