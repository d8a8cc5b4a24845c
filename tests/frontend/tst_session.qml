import QtQuick 2.15
import QtTest 1.15
import "../../qml/session"
import "../../qml/logic/ChatLogic.js" as Logic
import "../../qml/logic/MessagePreview.js" as Preview
import "../../qml/logic/Messages.js" as Messages

TestCase {
    id: test
    name: "Session"

    Component { id: fakeBackend; FakeBackend {} }
    Component { id: sessionComponent; Session {} }

    property var fake
    property var session

    readonly property string loginReply: JSON.stringify({
        flag: true, JSESSIONID1: "0123456789abcdef0123456789abcdef",
        user: { uid: "1", oid: "2", name: 'Al"ice', signature: "" },
        im: { port: 5299, password: "im-pw", domain: "127.0.0.1" }
    })

    function init() {
        fake = createTemporaryObject(fakeBackend, test)
        session = createTemporaryObject(sessionComponent, test, { backend: fake, secondMs: 20 })
    }

    function logIn() {
        session.login("alice", "pw&1")
        fake.webLogin.sigReplyMessage(loginReply)
        compare(session.account.state, "in")
    }

    // The one-to-one payload exactly as the back end concatenates it from sendMsg's arguments.
    function payloadOf(sent) {
        var raw = sent[0] === 1 || sent[0] === 2 || sent[0] === 3
        var type = ["text", "file", "img", "voice", "shaking"][sent[0]]
        return JSON.parse('{"type":"' + type + '","data":' + (raw ? sent[1] : '"' + sent[1] + '"') +
                          ',"send_time":"1","name":"' + sent[5] + '","uuid":"' + sent[3] + '"}')
    }

    function test_loginStartsTheImSession() {
        logIn()
        compare(fake.webLogin.urls, ["http://127.0.0.1:8080/login?user=alice&password=pw%261"])
        compare(fake.imLogin.logins, [["1", "im-pw", "127.0.0.1", "127.0.0.1", "5299", "2"]])
        compare(fake.registration.calls, 1)
        compare(fake.sharedAccounts, ["alice"])
        compare(session.account.me.account, "2pq1")
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        verify(session.im.connected)
    }

    function test_loginErrors_data() {
        return [
            { tag: "wrong password", reply: '{"flag":false,"msg":"用户名或密码错误"}', error: "用户名或密码错误" },
            { tag: "unreachable", reply: "", error: "无法连接OA服务器，请检查网络设置" },
            { tag: "not json", reply: "<html>502</html>", error: "OA服务器的回复无法识别" },
            { tag: "no session", reply: '{"flag":true}', error: "OA服务器的回复无法识别" },
            { tag: "user without id", reply: '{"flag":true,"JSESSIONID1":"ab12","user":{"name":"x"}}', error: "OA服务器的回复无法识别" },
            { tag: "flag not boolean", reply: '{"flag":"true","msg":"x"}', error: "OA服务器的回复无法识别" }
        ]
    }

    function test_loginErrors(row) {
        session.login("alice", "pw")
        fake.webLogin.sigReplyMessage(row.reply)
        compare(session.account.state, "out")
        compare(session.account.loginError, row.error)
        compare(fake.imLogin.logins.length, 0)
    }

    function test_accountListedOnThisComputerNeedsASecondClick() {
        fake.sharedAccounts = ["alice"]
        session.login("alice", "pw")
        compare(fake.webLogin.urls.length, 0)
        verify(session.account.loginError.length > 0)
        session.login("alice", "pw")
        compare(fake.webLogin.urls.length, 1)
    }

    function test_reconnectsWithAGrowingPauseUntilConnected() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        fake.imLogin.sigGetConReason("即时通讯服务连接失败")
        tryVerify(function () { return fake.imLogin.reloginTimes.length >= 4 }, 5000)
        var t = fake.imLogin.reloginTimes
        verify(t[2] - t[1] > t[1] - t[0], "the second pause is longer than the first")
        verify(t[3] - t[2] > t[2] - t[1], "the third pause is longer than the second")
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        var count = fake.imLogin.reloginTimes.length
        // Relogins come only from the retry timer: none is planned any more.
        verify(!session.im.retryTimer.running, "no relogin is planned")
        compare(fake.imLogin.reloginTimes.length, count)
        compare(session.im.retryAttempt, 0)
    }

    function test_noReconnectionAfterLogout() {
        logIn()
        session.logout()
        compare(fake.imLogin.logouts, 1)
        compare(fake.sharedAccounts, [])
        fake.imLogin.sigGetConReason("即时通讯服务连接失败")
        verify(!session.im.retryTimer.running, "no relogin is planned")
        compare(fake.imLogin.reloginTimes.length, 0)
    }

    function test_sentTextIsEscapedForThePayload() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        var text = 'say "hi" \\ </b>\nnext line'
        verify(session.chats.sendText("2", text))
        compare(fake.single.sent.length, 1)
        var sent = fake.single.sent[0]
        compare(sent[0], 0)
        compare(sent[2], "2pq2@127.0.0.1")
        var payload = payloadOf(sent)
        compare(payload.data, text)
        compare(payload.name, 'Al"ice')
        compare(session.chats.messagesOf("2")[0].text, text)
        compare(fake.archivePost.urls.length, 1)
        verify(fake.archivePost.urls[0].indexOf("data=" + "736179") > 0)
    }

    // A text the IM connection does not take (its client was replaced) stays as not sent, is not archived,
    // and goes again as the same message; a file's payload likewise, upload included.
    function test_textTheConnectionRefusedCanBeSentAgain() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        fake.single.refuse = true
        verify(session.chats.sendText("2", "lost?"))
        var message = session.chats.messagesOf("2")[0]
        compare(message.status, "failed")
        verify(Messages.canResend(message))
        compare(fake.archivePost.urls.length, 0)
        compare(session.chats.draftOf("2"), "")

        verify(!session.chats.resendText("2", message.uuid))
        compare(session.chats.findMessage("2", message.uuid).status, "failed")
        fake.single.refuse = false
        verify(session.chats.resendText("2", message.uuid))
        compare(fake.single.sent.length, 1)
        compare(fake.single.sent[0][3], message.uuid)
        compare(session.chats.findMessage("2", message.uuid).status, "")
        verify(!Messages.canResend(session.chats.findMessage("2", message.uuid)))
        compare(postedTexts(), ["lost?"])
        verify(!session.chats.resendText("2", message.uuid), "sent: nothing to do")
        compare(session.chats.messagesOf("2").length, 1)

        // The same for a room the back end has not joined.
        var room = "1900@conference.127.0.0.1"
        session.groups.remember(room, "组", ["5"])
        fake.rooms.refuse = true
        verify(session.chats.sendText(room, "to the room"))
        var roomMessage = session.chats.messagesOf(room)[0]
        compare(roomMessage.status, "failed")
        compare(postedTexts(), ["lost?"])
        fake.rooms.refuse = false
        verify(session.chats.resendText(room, roomMessage.uuid))
        compare(fake.rooms.sent.length, 1)
        compare(postedTexts(), ["lost?", "to the room"])

        fake.single.refuse = true
        session.transfers.sendFile("2", "file:///tmp/notes.txt", 1)
        var uuid = fake.upload.starts[0][3]
        fake.upload.sigReplyMessage(1, 200, '{"status":"ok","file_name":"notes.txt","file_size":5,"file_url":"http://127.0.0.1:8080/f/1"}', uuid, "/tmp/notes.txt")
        var file = session.chats.findMessage("2", uuid)
        compare(file.status, "failed")
        verify(Messages.canResend(file))
        fake.single.refuse = false
        session.transfers.resend("2", uuid)
        compare(fake.upload.starts.length, 2)
    }

    function test_nothingIsSentWhileOffline() {
        logIn()
        verify(!session.chats.sendText("2", "hello"))
        compare(fake.single.sent.length, 0)
        compare(session.chats.messagesOf("2").length, 0)
    }

    function test_incomingMessageIsAcknowledgedAndCounted() {
        logIn()
        var body = JSON.stringify({ type: "text", data: "<b>hi</b>", send_time: "100", name: "Bob", uuid: "m-1" })
        fake.single.getSingleMsg(body, 7)
        compare(fake.single.receipts, [["2pq7@127.0.0.1", "m-1"]])
        compare(session.chats.unreadTotal, 1)
        fake.single.getSingleMsg(body, 7)  // the same message again is not counted twice
        compare(session.chats.unreadTotal, 1)
        session.chats.openChat("7", "user", "Bob")
        compare(session.chats.unreadTotal, 0)
        fake.single.getSingleMsg(JSON.stringify({ type: "text", data: "more", send_time: "101", uuid: "m-2" }), 7)
        compare(session.chats.unreadTotal, 0)
        compare(session.chats.messagesOf("7").map(function (m) { return m.text }), ["<b>hi</b>", "more"])
        fake.single.getSingleMsg("not json", 7)
        compare(session.chats.messagesOf("7").length, 2)
    }

    // Notices only for what the user is not looking at; a click asks for its conversation.
    function test_desktopNoticesForConversationsNotOnScreen() {
        logIn()
        var opened = []
        session.notifications.openRequested.connect(function (id, kind, name) { opened.push([id, kind, name]) })
        function text(data, uuid) {
            return JSON.stringify({ type: "text", data: data, send_time: "100", name: "Bob", uuid: uuid })
        }
        session.notifications.windowActive = false
        fake.single.getSingleMsg(text("  hello\n  there ", "n-1"), 7)
        fake.single.getSingleMsg(JSON.stringify({ type: "img", data: { file_url: "http://127.0.0.1:8080/a.png",
            file_name: "a.png", file_size: 3, file_width: 1, file_height: 1 }, send_time: "101", uuid: "n-2" }), 7)
        compare(fake.notifier.shown.length, 2)
        compare(fake.notifier.shown[0][0], "7")
        compare(fake.notifier.shown[0][2], "hello there")
        compare(fake.notifier.shown[1][2], "[图片]")
        // The conversation list says the same.
        var listed = session.chats.model.get(session.chats.rowOf("7"))
        compare(Preview.text(listed.previewType, listed.preview), "[图片]")

        session.notifications.windowActive = true
        session.chats.openChat("7", "user", "Bob")
        compare(fake.notifier.withdrawn, ["7"])
        fake.single.getSingleMsg(text("on screen", "n-3"), 7)
        fake.single.getSingleMsg(text("other chat", "n-4"), 8)
        compare(fake.notifier.shown.length, 3)
        compare(fake.notifier.shown[2][0], "8")

        var routing = "1700@conference.127.0.0.1/2pq5/2pq1@127.0.0.1/PC1/id"
        fake.rooms._sig_appendGroudMsg(routing, JSON.stringify({ type: "text", data: "all", send_time: "1",
                                                                  uuid: "g-1", name: "E", groupname: "组" }))
        compare(fake.notifier.shown.length, 4)
        compare(fake.notifier.shown[3][0], "1700@conference.127.0.0.1")
        compare(fake.notifier.shown[3][1], "组")

        session.notifications.setEnabled(false)
        fake.single.getSingleMsg(text("muted", "n-5"), 9)
        compare(fake.notifier.shown.length, 4)
        compare(fake.settings["notify/desktop"], "0")

        fake.notifier.activated("8")
        compare(opened.length, 1)
        compare(opened[0][0], "8")
        compare(opened[0][1], "user")
    }

    function test_presenceOfContactsAndOwn() {
        logIn()
        compare(session.presence.statusOf("7"), "offline")
        fake.presence.presenceChanged("2pq7", "online")
        compare(session.presence.statusOf("7"), "online")
        fake.presence.presenceChanged("2pq7", "away")
        compare(session.presence.statusOf("7"), "away")
        fake.presence.presenceChanged("2pq8", "online")
        fake.presence.presenceChanged("2pq7", "offline")
        compare(session.presence.statusOf("7"), "offline")
        compare(session.presence.statusOf("8"), "online")
        // A lost connection leaves no stale marks; the server reports again after the reconnect.
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        compare(session.presence.statusOf("8"), "online")
        fake.imLogin.sigGetConReason("即时通讯服务连接失败")
        compare(session.presence.statusOf("8"), "offline")
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        fake.presence.presenceChanged("2pq8", "online")
        compare(session.presence.statusOf("8"), "online")

        session.chats.openChat("9", "user", "Carol")
        compare(fake.presence.watched, ["2pq9"])
        session.chats.openChat("1700@conference.127.0.0.1", "group", "组")
        compare(fake.presence.watched, ["2pq9"])

        session.presence.setOwn("away")
        compare(session.presence.own, "away")
        // Not before the server has said it can hide one's presence.
        compare(session.presence.invisibleSupport, "unknown")
        session.presence.setOwn("invisible")
        compare(session.presence.own, "away")
        compare(fake.presence.own, ["away"])
        fake.presence.support = "supported"
        fake.presence.invisibleSupportChanged("supported")
        compare(session.presence.invisibleSupport, "supported")
        session.presence.setOwn("invisible")
        compare(session.presence.own, "invisible")
        // The back end falls back to online where a server refuses.
        fake.presence.ownPresenceChanged("online")
        compare(session.presence.own, "online")

        // A relogin keeps the chosen presence, another user starts online.
        session.presence.setOwn("away")
        session.logout(false)
        compare(session.presence.own, "away")
        compare(session.presence.statusOf("8"), "offline")
        logIn()
        session.logout(true)
        compare(session.presence.own, "online")
        compare(fake.presence.own[fake.presence.own.length - 1], "online")
    }

    function test_searchFindsConversationsContactsAndGroupsOnce_data() {
        return [
            { tag: "empty shows nothing", query: "", found: [] },
            { tag: "part of a name", query: "张", found: ["user:8"] },
            { tag: "initials", query: "zs", found: ["user:8"] },
            { tag: "group by initials", query: "XM", found: ["group:r1@conference.127.0.0.1"] },
            { tag: "conversation and contact once", query: "bob", found: ["user:7"] },
            { tag: "nothing", query: "zzz", found: [] }
        ]
    }

    function test_searchFindsConversationsContactsAndGroupsOnce(row) {
        logIn()
        session.chats.openChat("7", "user", "Bob")
        session.contacts.model.append({ "uid": "7", "name": "Bob", "department": "", "signature": "" })
        session.contacts.model.append({ "uid": "8", "name": "张三", "department": "", "signature": "" })
        session.groups.list = [{ "room": "r1@conference.127.0.0.1", "name": "项目组" }]
        session.search.query = row.query
        var found = []
        for (var i = 0; i < session.search.results.count; ++i)
            found.push(session.search.results.get(i).kind + ":" + session.search.results.get(i).cid)
        compare(found, row.found)
        session.logout(false)
        compare(session.search.query, "")
        compare(session.search.results.count, 0)
    }

    // The OA user list as it arrives: names in full pinyin, mixed, by another reading, login names and ids.
    function test_searchByPinyinLoginNameAndId_data() {
        return [
            { tag: "full pinyin", query: "lisi", found: ["user:9"] },
            { tag: "syllables with a space", query: "Li Si", found: ["user:9"] },
            { tag: "initial and syllable", query: "lsi", found: ["user:9"] },
            { tag: "pinyin and character", query: "zhang三", found: ["user:8"] },
            { tag: "surname read shan", query: "shanxiongxin", found: ["user:12"] },
            { tag: "surname read dan", query: "dxx", found: ["user:12"] },
            { tag: "login name", query: "ShanXX01", found: ["user:12"] },
            { tag: "user id", query: "12", found: ["user:12"] },
            { tag: "whole names first", query: "z", found: ["user:13", "user:8"] },
            { tag: "not from the given name", query: "si", found: [] }
        ]
    }

    // An OA user-information object whose replies the test gives.
    Component {
        id: userInfoComponent
        QtObject {
            signal sigReplyMessage(string strMsg)
            property var requests: []
            function getUserInfo(cookie, url, flag) { requests.push(url) }
            function sendSignatureToServer(url, cookie, flag) { requests.push(url) }
        }
    }

    function test_searchByPinyinLoginNameAndId(row) {
        fake.userInfo = createTemporaryObject(userInfoComponent, test)
        logIn()
        session.chats.openChat("9", "user", "李四")
        compare(fake.userInfo.requests.length, 1)
        fake.userInfo.sigReplyMessage(JSON.stringify({ flag: true, users: [
            { uid: "8", name: "张三丰", login: "zsf" },
            { uid: "9", name: "李四", login: "lisi" },
            { uid: "12", name: "单雄信", login: "shanxx01" },
            { uid: "13", name: "张", login: "zhang" }
        ] }))
        compare(session.contacts.model.count, 4)
        session.search.query = row.query
        var found = []
        for (var i = 0; i < session.search.results.count; ++i)
            found.push(session.search.results.get(i).kind + ":" + session.search.results.get(i).cid)
        compare(found, row.found)
    }

    function test_groupMembersWithWhoIsThereAndOwnRole() {
        logIn()
        var room = "1700@conference.127.0.0.1"
        session.groups.remember(room, "组", ["5"])
        compare(session.groups.ownAffiliation(room), "")
        fake.rooms.roomOccupantChanged(room, "2pq1", true, "owner", true)
        fake.rooms.roomOccupantChanged(room, "2pq5", true, "member", false)
        fake.rooms.roomOccupantChanged(room, "2pq9", true, "member", false)
        fake.rooms.roomOccupantChanged("other@conference.127.0.0.1", "2pq7", true, "member", false)
        fake.rooms.roomOccupantChanged(room, "not-an-account", true, "member", false)
        compare(session.groups.ownAffiliation(room), "owner")
        var rows = session.groups.memberRows(room)
        compare(rows.map(function (r) { return r.uid + ":" + r.present }), ["5:true", "1:true", "9:true"])
        fake.rooms.roomOccupantChanged(room, "2pq5", false, "member", false)
        compare(session.groups.memberRows(room)[0].present, false)
        session.logout(false)
        compare(session.groups.ownAffiliation(room), "")
    }

    function test_receiptMarksTheOwnMessageDelivered() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        session.chats.sendText("3", "hello")
        var uuid = fake.single.sent[0][3]
        verify(!session.chats.messagesOf("3")[0].delivered)
        fake.single.getSingleMsg("callbackmsg/" + uuid, 3)
        verify(session.chats.messagesOf("3")[0].delivered)
        compare(fake.single.receipts.length, 0)
    }

    function test_uploadReplyBecomesThePicturePayload() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        session.transfers.sendFile("2", "file:///tmp/my%20photo.png", 2)
        compare(fake.upload.starts.length, 1)
        var start = fake.upload.starts[0]
        compare(start[0], "http://127.0.0.1:8080/upload?kind=img")
        compare(start[1], "/tmp/my photo.png")
        compare(start[2], "0123456789abcdef0123456789abcdef")
        var reply = JSON.stringify({ status: "ok", file_name: "my photo.png", file_size: 10,
                                     file_url: "http://127.0.0.1:8080/files/ab/my%20photo.png", file_height: 4, file_width: 8 })
        fake.upload.sigReplyMessage(2, 0, reply, "someone-else", start[1])
        compare(fake.single.sent.length, 0)
        fake.upload.sigReplyMessage(2, 0, reply, start[3], start[1])
        compare(fake.single.sent.length, 1)
        var payload = payloadOf(fake.single.sent[0])
        compare(payload.type, "img")
        compare(payload.data.file_url, "http://127.0.0.1:8080/files/ab/my%20photo.png")
        compare(payload.data.file_height, 4)
        compare(session.chats.messagesOf("2")[0].status, "")
    }

    // A picture whose upload failed goes again as the same message, once.
    function test_failedUploadIsSentAgainAsTheSameMessage() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        session.transfers.sendFile("2", "/tmp/photo.png", 2)
        var uuid = fake.upload.starts[0][3]
        fake.upload.sigUploadFailed(uuid, "/tmp/photo.png")
        compare(session.chats.findMessage("2", uuid).status, "failed")
        session.transfers.resend("2", uuid)
        session.transfers.resend("2", uuid)  // already on its way
        compare(fake.upload.starts.length, 2)
        compare(fake.upload.starts[1].slice(1), ["/tmp/photo.png", "0123456789abcdef0123456789abcdef", uuid])
        compare(session.chats.findMessage("2", uuid).status, "uploading")
        var reply = JSON.stringify({ status: "ok", file_name: "photo.png", file_size: 10,
                                     file_url: "http://127.0.0.1:8080/files/p/photo.png", file_height: 4, file_width: 8 })
        fake.upload.sigReplyMessage(2, 0, reply, uuid, "/tmp/photo.png")
        compare(fake.single.sent.length, 1)
        compare(fake.single.sent[0][3], uuid)
        compare(session.chats.messagesOf("2").length, 1)
        session.transfers.resend("2", uuid)  // sent: nothing to do
        compare(fake.upload.starts.length, 2)
    }

    // One's own file, seen again after the next login, opens where it was sent from.
    function test_ownFileOpensFromWhereItWasSentAfterTheNextLogin() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        session.transfers.sendFile("2", "/home/u/report.pdf", 1)
        var start = fake.upload.starts[0]
        var data = { file_name: "report.pdf", file_size: 3, file_url: "http://127.0.0.1:8080/files/r/report.pdf" }
        var reply = JSON.parse(JSON.stringify(data))
        reply.status = "ok"
        fake.upload.sigReplyMessage(1, 0, JSON.stringify(reply), start[3], start[1])
        compare(fake.fileIo.sentRecords.length, 1)
        var record = fake.fileIo.sentRecords[0]
        compare(record.slice(0, 2), ["/home/u/report.pdf", "report.pdf"])
        var post = fake.archivePost.urls[fake.archivePost.urls.length - 1]
        verify(post.indexOf("time=" + record[2]) > 0, post)

        session.logout()
        logIn()
        session.chats.openChat("2", "user", "Bob")
        fake.archiveFetch.sigReplyMessage(JSON.stringify({ messages: [{
            type: "file", from: "1", uuid: start[3], send_time: record[2], data: Logic.hexFromText(JSON.stringify(data)) }] }))
        var message = session.chats.findMessage("2", start[3])
        verify(message)
        compare(message.localPath, "/home/u/report.pdf")
        session.transfers.openFile("2", start[3], false)
        compare(fake.download.opened, ["/home/u/report.pdf"])
    }

    function test_groupMessagesInEitherArgumentOrder() {
        logIn()
        var routing = "1700@conference.127.0.0.1/2pq5/2pq1@127.0.0.1/PC1/id"
        var first = JSON.stringify({ type: "text", data: "one", send_time: "1", uuid: "g-1", name: "E", groupname: "组" })
        var second = JSON.stringify({ type: "text", data: "two", send_time: "2", uuid: "g-2", name: "E", groupname: "组" })
        fake.rooms._sig_appendGroudMsg(routing, first)
        fake.rooms._sig_appendGroudMsg(second, routing)
        compare(session.chats.messagesOf("1700@conference.127.0.0.1").map(function (m) { return m.text }), ["one", "two"])
        compare(session.groups.rooms["1700@conference.127.0.0.1"].name, "组")
        compare(session.chats.unreadTotal, 2)
        compare(fake.single.receipts.length, 0)
    }

    // What is sent and received shows in the order it happened, whatever the clocks say: the receiver stamps
    // one-to-one messages a second ahead, a room message carries its sender's clock.
    function test_liveMessagesShowInTheOrderTheyHappened_data() {
        return [
            { tag: "reply within the second of a received one", conversation: "7", ahead: 1 },
            { tag: "room member whose clock is behind", conversation: "1700@conference.127.0.0.1", ahead: -300 }
        ]
    }

    function test_liveMessagesShowInTheOrderTheyHappened(row) {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        var group = row.conversation.indexOf("@") > 0
        if (group)
            session.groups.remember(row.conversation, "组", ["5"])
        var stamp = String(Math.floor(Date.now() / 1000) + row.ahead)
        function receive(text, uuid) {
            var body = JSON.stringify({ type: "text", data: text, send_time: stamp, name: "Bob", uuid: uuid, groupname: "组" })
            if (group)
                fake.rooms._sig_appendGroudMsg(row.conversation + "/2pq5/2pq1@127.0.0.1/PC1/id", body)
            else
                fake.single.getSingleMsg(body, 7)
        }
        receive("first", "r-1")
        verify(session.chats.sendText(row.conversation, "answer"))
        receive("second", "r-2")
        verify(session.chats.sendText(row.conversation, "last"))
        compare(session.chats.messagesOf(row.conversation).map(function (m) { return m.text }),
                ["first", "answer", "second", "last"])
    }

    // The workbench page answers through the web channel, which only the client's web windows have: the
    // button and a link to it in a message open it there, with the own session. Downloads from a web window
    // need the browser's download list, so the browser entry is made first.
    function test_workbenchOpensInAWebWindow_data() {
        return [
            { tag: "button", link: "" },
            { tag: "link", link: "http://127.0.0.1:8080/pages/home" },
            { tag: "link with someone's session", link: "http://127.0.0.1:8080/pages/home?JSESSIONID1=theirs#x" }
        ]
    }

    function test_workbenchOpensInAWebWindow(data) {
        logIn()
        if (data.link.length > 0)
            compare(session.oa.openLink(data.link), "window")
        else
            verify(session.oa.openWorkbench())
        compare(fake.webRunPlatform.opened, ["http://127.0.0.1:8080/pages/home?JSESSIONID1=0123456789abcdef0123456789abcdef"])
        compare(fake.browser.opened, [])
        verify(fake.browserEntries > 0)
    }

    // A link to the OA server opens in the client's browser with the user's own session, never with one that
    // came with the link.
    function test_oaLinksOpenInTheBrowserWithTheOwnSession() {
        logIn()
        var own = "0123456789abcdef0123456789abcdef"
        compare(session.oa.openLink("http://127.0.0.1:8080/notice/302?JSESSIONID1=theirs&x=1#top"), "browser")
        compare(fake.browser.opened, [["http://127.0.0.1:8080/notice/302?x=1&JSESSIONID1=" + own + "#top", false]])
    }

    function postedTexts() {
        return fake.archivePost.urls.filter(function (url) { return url.indexOf("/messages/post?") > 0 })
            .map(function (url) { return decodeURIComponent(/data=([0-9a-f]*)/.exec(url)[1].replace(/(..)/g, "%$1")) })
    }

    // Messages sent while the OA server gives no answer reach the archive once it answers again, in their
    // order; an answer of the server (a refusal too) is final.
    function test_archivePostsWaitForTheServer_data() {
        return [
            { tag: "refused connection", away: "" },
            { tag: "a proxy's error page", away: "<html>502 Bad Gateway</html>" },
            { tag: "no reply at all", away: null }
        ]
    }

    function test_archivePostsWaitForTheServer(data) {
        session.posts.timeoutMs = 30
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        fake.archivePost.answer = data.away
        verify(session.chats.sendText("2", "one"))
        verify(session.chats.sendText("2", "two"))
        compare(postedTexts(), ["one"])
        wait(60)
        compare(session.posts.waiting, 2)
        fake.archivePost.answer = '{"flag":true}'
        tryCompare(session.posts, "waiting", 0, 2000)
        var texts = postedTexts()
        compare(texts.slice(texts.lastIndexOf("one")), ["one", "two"])

        fake.archivePost.answer = '{"flag":false,"msg":"消息参数错误"}'
        verify(session.chats.sendText("2", "three"))
        compare(session.posts.waiting, 0)
        wait(300)
        compare(postedTexts().filter(function (text) { return text === "three" }).length, 1)
    }

    function test_archivePostsOfAUserWhoLeftAreNotSentForTheNext() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        fake.archivePost.answer = ""
        verify(session.chats.sendText("2", "private"))
        session.logout(true)
        compare(session.posts.waiting, 0)
        fake.archivePost.answer = '{"flag":true}'
        logIn()
        wait(300)
        compare(postedTexts(), ["private"])
    }

    // Pages opened with one user's session go with it: logging out, switching user and logging in again.
    function test_oaWindowsCloseWhenTheSessionEnds_data() {
        return [
            { tag: "log out", forget: false },
            { tag: "switch user", forget: true }
        ]
    }

    function test_oaWindowsCloseWhenTheSessionEnds(data) {
        logIn()
        session.oa.openWorkbench()
        compare(fake.webRunPlatform.closedAll, 0)
        session.logout(data.forget)
        compare(fake.webRunPlatform.closedAll, 1)
        compare(fake.webRunPlatform.opened, [])
    }

    // OA pages keep the session as a cookie of the web engine; it goes with the session, so the next user's
    // pages are never answered for the last one. Without a page shown the engine is left alone.
    function test_sessionCookiesGoWithTheSession_data() {
        return [
            { tag: "nothing shown", open: function () {}, cleared: 0 },
            { tag: "web window", open: function () { session.oa.openWorkbench() }, cleared: 1 },
            { tag: "browser", open: function () { session.oa.openLink("http://127.0.0.1:8080/notice/1") }, cleared: 1 }
        ]
    }

    function test_sessionCookiesGoWithTheSession(data) {
        logIn()
        var before = fake.webLogin.cookiesCleared
        data.open()
        session.logout(false)
        compare(fake.webLogin.cookiesCleared - before, data.cleared)
        logIn()
        session.logout(true)
        compare(fake.webLogin.cookiesCleared - before, data.cleared)
    }

    function test_groupPageAnswerChangesMembersOfThatRoomOnly() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        var room = "1800@conference.127.0.0.1"
        session.groups.remember(room, "组", ["5"])
        fake.webRunPlatform._sig_webgetDatal("3,4,", "王五、赵六", "ADD_GROUPUSER_LIST")  // no page opened
        compare(fake.rooms.added.length, 0)
        verify(session.oa.openGroupAdmin(room, true))
        verify(fake.webRunPlatform.opened[0].indexOf("/pages/groups?JSESSIONID1=") > 0)
        fake.webRunPlatform._sig_webgetDatal("3,x;4,", '王五"', "ADD_GROUPUSER_LIST")
        compare(fake.rooms.added.length, 1)
        compare(fake.rooms.added[0][0], "3,")
        compare(fake.rooms.added[0][1], '王五\\"')
        compare(fake.rooms.added[0][2], room)
        compare(session.groups.rooms[room].members, ["5", "3"])
        fake.webRunPlatform._sig_webgetDatal("5,", "E", "DEL_GROUPUSER_LIST")  // the page is answered once
        compare(fake.rooms.removed.length, 0)
    }

    function test_receivedFilesAreFetchedOneAtATimeIntoTheCache() {
        logIn()
        function fileMessage(uuid, name) {
            return JSON.stringify({ type: "file", uuid: uuid, send_time: "100", name: "Bob",
                                    data: { file_name: name, file_size: 3, file_url: "http://127.0.0.1:8080/files/x/" + uuid } })
        }
        fake.single.getSingleMsg(fileMessage("f-1", "../../report.pdf"), 7)
        fake.single.getSingleMsg(fileMessage("f-2", "b.txt"), 7)
        fake.single.getSingleMsg(JSON.stringify({ type: "img", uuid: "p-1", send_time: "100",
                                                  data: { file_name: "/x/../p.png", file_url: "http://127.0.0.1:8080/files/p" } }), 7)
        compare(fake.download.pictures, [["http://127.0.0.1:8080/files/p", "/cache/2/2024-01/p-1_p.png"]])
        session.transfers.fetchFile("7", "f-1")
        session.transfers.fetchFile("7", "f-2")
        compare(fake.download.files.length, 1)
        compare(fake.download.files[0].slice(1), ["report.pdf", "1", "100", "7", "f-1"])
        fake.download.signalDownloadProcess(1, 3)
        compare(session.chats.findMessage("7", "f-1").progress, 1 / 3)
        fake.download.signalReplyFinished(200, "report.pdf", "7")
        compare(session.chats.findMessage("7", "f-1").status, "done")
        compare(session.chats.findMessage("7", "f-1").localPath, "/cache/1/2024-01/report.pdf")
        compare(fake.download.files.length, 2)
        fake.download.signalDownloadError()
        compare(session.chats.findMessage("7", "f-2").status, "failed")
    }

    function archivedPosts() {
        return fake.archivePost.urls.map(function (url) {
            var params = {}
            url.split("?")[1].split("&").forEach(function (pair) {
                var at = pair.indexOf("=")
                params[pair.substring(0, at)] = decodeURIComponent(pair.substring(at + 1))
            })
            return params
        })
    }

    // The archive keeps the notice the room got, under its uuid: the history after the next login
    // shows the same notices.
    function test_groupNoticesAreArchivedAsSentIntoTheRoom() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        var room = "1900@conference.127.0.0.1"
        session.groups.remember(room, "评审", ["5", "6"])
        verify(session.oa.openGroupAdmin(room, true))
        fake.webRunPlatform._sig_webgetDatal("7,", "孙七", "ADD_GROUPUSER_LIST")
        var addUuid = fake.rooms.added[0][5]
        verify(session.oa.openGroupAdmin(room, false))
        fake.webRunPlatform._sig_webgetDatal("5,", "王五", "DEL_GROUPUSER_LIST")
        var removeUuid = fake.rooms.removed[0][5]

        var posts = archivedPosts()
        compare(posts.map(function (p) { return p.uuid }), [addUuid, removeUuid])
        compare(posts[0].data, Logic.hexFromText('Al"ice邀请孙七加入了本群'))
        compare(posts[1].data, Logic.hexFromText('Al"ice将王五移出了本群'))
        compare(posts[1].removed, "5,")
        compare(session.chats.messagesOf(room).map(function (m) { return m.uuid }), [addUuid, removeUuid])

        // The room reflects the notices: they are the same messages, not new ones.
        var routing = room + "/2pq1/2pq1@127.0.0.1/PC1/id"
        fake.rooms._sig_appendGroudMsg(routing, JSON.stringify({ type: "groupgeneral", data: 'Al"ice邀请孙七加入了本群',
                                                                send_time: "3", uuid: addUuid, name: 'Al"ice', groupname: "评审" }))
        compare(session.chats.messagesOf(room).length, 2)
    }

    function test_draftsStayWithTheirConversationUntilSent() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        session.chats.openChat("2", "user", "Bob")
        session.chats.keepDraft("2", "for bob")
        session.chats.openChat("3", "user", "Carol")
        compare(session.chats.draftOf("3"), "")
        compare(session.chats.draftOf("2"), "for bob")
        verify(session.chats.sendText("2", "for bob"))
        compare(session.chats.draftOf("2"), "")
        session.chats.keepDraft("3", "unsent")
        session.logout(true)
        compare(session.chats.draftOf("3"), "")
    }

    function conversationList(entries) {
        fake.conversations.sigReplyMessage(JSON.stringify({ conversations: entries }))
    }

    function readMarkers() {
        return fake.archivePost.urls.filter(function (url) { return url.indexOf("/messages/read?") > 0 })
    }

    // A message counts once whichever roads bring it (IM while offline, the server's list), and a message
    // read in the open conversation stays read after the next login.
    function test_unreadCountsOnceAndStaysRead() {
        logIn()
        var body = JSON.stringify({ type: "text", data: "while away", send_time: "100", name: "Bob", uuid: "m-1" })
        fake.single.getSingleMsg(body, 7)
        conversationList([{ id: "7", kind: "user", name: "Bob", last_type: "text", last_data: "", last_time: 100,
                            unread: 1, unread_uuids: ["m-1"] }])
        compare(session.chats.unreadTotal, 1)
        conversationList([{ id: "7", kind: "user", name: "Bob", last_type: "text", last_data: "", last_time: 100,
                            unread: 1, unread_uuids: ["m-1"] }])
        compare(session.chats.unreadTotal, 1)

        session.chats.openChat("7", "user", "Bob")
        compare(session.chats.unreadTotal, 0)
        compare(readMarkers(), ["http://127.0.0.1:8080/messages/read?with=7"])
        fake.single.getSingleMsg(JSON.stringify({ type: "text", data: "seen", send_time: "101", uuid: "m-2" }), 7)
        compare(session.chats.unreadTotal, 0)
        compare(readMarkers()[1], "http://127.0.0.1:8080/messages/read?with=7&uuid=m-2")
        // The list, still naming the first message before the marker reached the server, does not bring it back.
        conversationList([{ id: "7", kind: "user", name: "Bob", last_type: "text", last_data: "", last_time: 101,
                            unread: 1, unread_uuids: ["m-1"] }])
        compare(session.chats.unreadTotal, 0)
        compare(session.chats.model.get(0).unread, 0)
    }

    function listEntry(id, time) {
        return { id: id, kind: "user", name: "U" + id, last_type: "text", last_data: "", last_time: time, unread: 0 }
    }

    SignalSpy { id: listInserted; signalName: "rowsInserted" }
    SignalSpy { id: listRemoved; signalName: "rowsRemoved" }
    SignalSpy { id: listMoved; signalName: "rowsMoved" }

    // A refresh of the conversation list changes the rows in place: the view keeps its position and delegates.
    function test_conversationListRefreshKeepsItsRows_data() {
        return [
            { tag: "same list", next: [["1", 3], ["2", 2], ["3", 1]], order: ["1", "2", "3"], inserted: 0, removed: 0, moved: 0 },
            { tag: "one moves up", next: [["2", 4], ["1", 3], ["3", 1]], order: ["2", "1", "3"], inserted: 0, removed: 0, moved: 1 },
            { tag: "a new one and one moving up", next: [["4", 6], ["3", 5]], order: ["4", "3", "1", "2"], inserted: 1, removed: 0, moved: 1 },
            // Conversations the server no longer lists stay.
            { tag: "server lists fewer", next: [["2", 2]], order: ["1", "2", "3"], inserted: 0, removed: 0, moved: 0 }
        ]
    }

    function test_conversationListRefreshKeepsItsRows(row) {
        logIn()
        conversationList([listEntry("1", 3), listEntry("2", 2), listEntry("3", 1)])
        var model = session.chats.model
        listInserted.target = model
        listRemoved.target = model
        listMoved.target = model
        listInserted.clear()
        listRemoved.clear()
        listMoved.clear()
        conversationList(row.next.map(function (e) { return listEntry(e[0], e[1]) }))
        var order = []
        for (var i = 0; i < model.count; ++i)
            order.push(model.get(i).cid)
        compare(order, row.order)
        compare(listInserted.count, row.inserted)
        compare(listRemoved.count, row.removed)
        compare(listMoved.count, row.moved)
        for (var j = 0; j < row.order.length; ++j)
            compare(session.chats.rowOf(row.order[j]), j)
    }

    function test_unreadOfAnotherConversationStaysWhileOneIsOpen() {
        logIn()
        session.chats.openChat("7", "user", "Bob")
        fake.single.getSingleMsg(JSON.stringify({ type: "text", data: "x", send_time: "5", uuid: "c-1" }), 8)
        fake.single.getSingleMsg(JSON.stringify({ type: "text", data: "y", send_time: "6", uuid: "c-2" }), 8)
        compare(session.chats.unreadTotal, 2)
        compare(session.chats.model.get(0).cid, "8")
        compare(session.chats.model.get(0).unread, 2)
        compare(session.chats.model.get(0).preview, "y")
    }

    // The received-file records know a file fetched before: it opens from there instead of being fetched again.
    function test_fileFetchedBeforeOpensFromItsRecord() {
        logIn()
        // The records are asked with the name as sent; the back end keeps its own safe name for it.
        fake.download.recorded = { "f-9": "/home/u/Documents/brimlo_zelk/Cache/file/2024-01/plan?.pdf" }
        fake.single.getSingleMsg(JSON.stringify({ type: "file", uuid: "f-9", send_time: "100", name: "Bob",
                                                  data: { file_name: "plan?.pdf", file_size: 3, file_url: "http://127.0.0.1:8080/files/plan" } }), 7)
        var message = session.chats.findMessage("7", "f-9")
        compare(message.status, "done")
        session.transfers.openFile("7", "f-9", false)
        compare(fake.download.askedNames, ["plan?.pdf"])
        compare(fake.download.opened, ["/home/u/Documents/brimlo_zelk/Cache/file/2024-01/plan?.pdf"])
        session.transfers.fetchFile("7", "f-9")
        compare(fake.download.files.length, 0)
    }

    // Two files of one name: the second is stored under a time-stamped name, and its bubble opens that copy.
    function test_downloadedFileOpensTheCopyItsRecordNames() {
        logIn()
        fake.single.getSingleMsg(JSON.stringify({ type: "file", uuid: "f-2", send_time: "100", name: "Bob",
                                                  data: { file_name: "a.txt", file_size: 3, file_url: "http://127.0.0.1:8080/files/a" } }), 7)
        session.transfers.fetchFile("7", "f-2")
        compare(fake.download.files.length, 1)
        fake.download.recorded = { "f-2": "/cache/1/2024-01/a[1970-01-01_00-01-40].txt" }
        fake.download.signalReplyFinished(300, "a.txt", "7")
        compare(session.chats.findMessage("7", "f-2").localPath, "/cache/1/2024-01/a[1970-01-01_00-01-40].txt")
        session.transfers.openFile("7", "f-2", false)
        compare(fake.download.opened, ["/cache/1/2024-01/a[1970-01-01_00-01-40].txt"])
    }

    // One note plays at a time: another one asked for stops it and plays once the first has stopped.
    function test_voiceNotesPlayOneAtATime() {
        logIn()
        fake.download.recorded = { "v-1": "/cache/3/2024-01/one.wav", "v-2": "/cache/3/2024-01/two.wav" }
        for (var i = 1; i <= 2; ++i) {
            fake.single.getSingleMsg(JSON.stringify({ type: "voice", uuid: "v-" + i, send_time: "100", name: "Bob",
                                                      data: { file_name: i === 1 ? "one.wav" : "two.wav", file_size: 3,
                                                              voice_time: 2, file_url: "http://127.0.0.1:8080/files/v" } }), 7)
        }
        var transfers = session.transfers
        transfers.playVoice("7", "v-1")
        compare(fake.voice.played, ["/cache/3/2024-01/one.wav"])
        compare(transfers.playingVoice, "v-1")
        transfers.playVoice("7", "v-2")
        compare(fake.voice.stops, 1)
        compare(fake.voice.played.length, 1)
        fake.voice.playVoiceFinished()
        compare(fake.voice.played, ["/cache/3/2024-01/one.wav", "/cache/3/2024-01/two.wav"])
        compare(transfers.playingVoice, "v-2")
        transfers.stopVoice()
        compare(fake.voice.stops, 2)
        fake.voice.playVoiceFinished()
        compare(transfers.playingVoice, "")

        // A stop the player never reports still frees the next note.
        transfers.voiceStopWaitMs = 50
        transfers.playVoice("7", "v-1")
        transfers.playVoice("7", "v-2")
        tryCompare(transfers, "playingVoice", "v-2", 2000)
        compare(fake.voice.played.slice(-2), ["/cache/3/2024-01/one.wav", "/cache/3/2024-01/two.wav"])
        fake.voice.playVoiceFinished()

        var notices = []
        transfers.notice.connect(function (text) { notices.push(text) })
        transfers.playVoice("7", "v-1")
        fake.voice.playVoiceFailed("/cache/3/2024-01/one.wav")
        fake.voice.playVoiceFinished()
        compare(transfers.playingVoice, "")
        compare(notices, ["无法播放这条语音"])
    }

    function test_downloadsCanBeCancelled() {
        logIn()
        function fileMessage(uuid) {
            return JSON.stringify({ type: "file", uuid: uuid, send_time: "100",
                                    data: { file_name: uuid + ".bin", file_size: 1000, file_url: "http://127.0.0.1:8080/files/" + uuid } })
        }
        fake.single.getSingleMsg(fileMessage("d-1"), 7)
        fake.single.getSingleMsg(fileMessage("d-2"), 7)
        session.transfers.fetchFile("7", "d-1")
        session.transfers.fetchFile("7", "d-2")
        compare(fake.download.sizes, [1000])
        session.transfers.cancelDownload("7", "d-2")  // still waiting: never asked for
        compare(session.chats.findMessage("7", "d-2").status, "")
        session.transfers.cancelDownload("7", "d-1")
        compare(fake.download.cancelled, ["d-1"])
        fake.download.signalDownloadCancelled("d-1")
        compare(session.chats.findMessage("7", "d-1").status, "")
        compare(fake.download.files.length, 1)
        session.transfers.fetchFile("7", "d-2")
        compare(fake.download.files.length, 2)
    }

    // Pictures from anywhere but the OA server wait for the user's click.
    function test_foreignPictureWaitsForAClick() {
        logIn()
        fake.single.getSingleMsg(JSON.stringify({ type: "img", uuid: "p-7", send_time: "100",
                                                  data: { file_name: "x.png", file_url: "http://tracker.example/x.png" } }), 7)
        compare(fake.download.pictures.length, 0)
        compare(session.chats.findMessage("7", "p-7").status, "click")
        session.transfers.loadPicture("7", "p-7")
        compare(fake.download.clickedPictures, [["http://tracker.example/x.png", "/cache/2/2024-01/p-7_x.png"]])
        compare(session.chats.findMessage("7", "p-7").status, "")
    }

    // The countdown to the next attempt moves, and "now" starts one at once.
    function test_retryCountdownMovesAndNowRetries() {
        logIn()
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        fake.imLogin.sigGetConReason("即时通讯服务连接失败")
        verify(!session.im.connected)
        var first = session.im.retrySeconds
        compare(first, 10)
        tryVerify(function () { return session.im.retrySeconds < first && session.im.retrySeconds > 0 }, 1000)
        session.im.retryNow()
        compare(fake.imLogin.reloginTimes.length, 1)
        verify(session.im.connecting)
        fake.imLogin.sigGetConReason("即时通讯服务连接失败")
        compare(session.im.retrySeconds, 20)
        fake.imLogin.sigGetConReason("即时通讯服务连接成功")
        compare(session.im.retrySeconds, 0)
        session.logout(true)
        verify(!session.im.wantOnline)
    }
}
