import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../qml"
import "../qml/session"
import "../qml/logic/ChatLogic.js" as Logic
import "../qml/logic/Messages.js" as Messages

// The real session objects and delegates, fed with the development OA server's replies; see scale_bench.cpp.
Window {
    id: window
    width: 480
    height: 800
    visible: true

    property var onFrame: null
    onFrameSwapped: if (onFrame) { var next = onFrame; onFrame = null; next() }
    function afterFrame(action) { onFrame = action; window.update() }

    QtObject {
        id: userInfo
        signal sigReplyMessage(string text)
        property real sentAt: 0
        function getUserInfo(sessionId, url, flag) { Qt.callLater(reply) }
        function reply() { sentAt = probe.now(); sigReplyMessage(probe.usersText) }
    }
    QtObject {
        id: conversationService
        signal sigReplyMessage(string text)
        function getConversationList(sessionId, url) {}
    }
    // The archive: the page before "before" (the newest without), answered after the request returns.
    QtObject {
        id: archiveFetch
        signal sigReplyMessage(string text)
        property string pending: ""
        function strHexToText(hex) { return probe.hexToText(hex) }
        function getMsgServer(sessionId, url) {
            var before = /[?&]before=scale-(\d+)/.exec(url)
            var limit = /[?&]limit=(\d+)/.exec(url)
            pending = probe.archivePage(before ? Number(before[1]) : probe.archiveCount, limit ? Number(limit[1]) : 200)
            Qt.callLater(answer)
        }
        function answer() { var text = pending; pending = ""; sigReplyMessage(text) }
    }
    QtObject {
        id: single
        signal getSingleMsg(string body, string gid)
        function _slot_Msgcallbcak(jid, uuid) {}
    }
    QtObject {
        id: backend
        property var userInfo: userInfo
        property var conversations: conversationService
        property var archiveFetch: archiveFetch
        property var single: single
        property var rooms: null
        property var lang: null
    }
    QtObject {
        id: account
        property string sessionId: "bench"
        property string state: "in"
        property var me: ({ "uid": "1", "oid": "2", "name": "张三" })
        // The development server's session does not expire while the benchmark runs.
        property int generation: 0
        property string sessionProblem: ""
        function isExpired(text) { return false }
        function acceptReply(sentWith, text, retry, giveUp) { return true }
        function renewSession(sentWith, retry, giveUp) { if (retry) retry() }
        function oaUrl(path, query) { return Logic.url("http://127.0.0.1", path, query || {}) }
        function parseJson(text) { try { return JSON.parse(text) } catch (e) { return null } }
    }
    QtObject {
        id: groups
        function has(id) { return false }
        function nameOf(id) { return "" }
        function remember(id, name, members) {}
        function rejoin() {}
        function noteName(id, name) {}
        function membersOf(id) { return [] }
    }
    QtObject {
        id: transfers
        function received(id, message) {}
    }
    QtObject {
        id: benchSession
        property var transfers: transfers
    }

    Contacts { id: contacts; backend: backend; account: account }
    Conversations {
        id: chats
        backend: backend
        account: account
        im: ({ "connected": false, "server": { "domain": "127.0.0.1" } })
        contacts: contacts
        groups: groups
        transfers: transfers
        posts: archivePosts
    }
    ArchivePosts { id: archivePosts; backend: backend; account: account }

    StackLayout {
        anchors.fill: parent
        currentIndex: probe.mode === "contacts" ? 0 : 1

        // The contact list as the main window shows it.
        ListView {
            id: contactList
            clip: true
            model: contacts.model
            delegate: ItemDelegate {
                width: ListView.view.width
                contentItem: RowLayout {
                    spacing: Theme.gap
                    Avatar { name: model.name; presence: "" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: model.name
                            textFormat: Text.PlainText
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: model.department + (model.signature.length > 0 ? "  " + model.signature : "")
                            textFormat: Text.PlainText
                            color: Theme.muted
                            elide: Text.ElideRight
                            font.pixelSize: Theme.smallFont
                        }
                    }
                }
            }
        }

        ColumnLayout {
            spacing: 0
            ListView {
                id: conversationList
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                clip: true
                model: chats.model
                delegate: ConversationDelegate { width: ListView.view.width; presenceOf: null }
            }
            // The open conversation as the chat view shows it.
            ListView {
                id: messageList
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: chats.openConversation.length > 0 ? chats.listOf(chats.openConversation) : null
                spacing: 2
                // As the chat view: older pages while the top is less than a screen away.
                onContentYChanged: if (contentY - originY < height && chats.openConversation.length > 0) chats.loadOlder(chats.openConversation)
                section.property: "day"
                section.delegate: DaySeparator { width: ListView.view.width }
                delegate: MessageBubble {
                    width: ListView.view.width
                    message: model
                    previous: index > 0 ? ListView.view.model.get(index - 1) : null
                    session: benchSession
                    conversation: chats.openConversation
                }
            }
        }
    }

    // ---- the three runs --------------------------------------------------------------------------------

    function showContacts() {
        contacts.changed.connect(function () {
            afterFrame(function () {
                if (contactList.count !== contacts.model.count || contacts.model.count === 0)
                    probe.fail("contacts not shown")
                probe.report(probe.now() - userInfo.sentAt)
            })
        })
        contacts.refresh()
    }

    property int arrivals: 0
    property real arrivedAt: 0
    property var arrivalTimes: []
    function receiveOne() {
        var partner = chats.openConversation
        var body = JSON.stringify({ "type": "text", "data": "新消息 " + arrivals, "uuid": "arrival-" + arrivals,
                                    "send_time": 1800000000000 + arrivals * 1000, "name": "" })
        var before = messageList.count
        arrivedAt = probe.now()
        single.getSingleMsg(body, partner)
        afterFrame(function () {
            if (messageList.count !== before + 1 || messageList.currentIndex > messageList.count)
                probe.fail("bubble not added")
            messageList.positionViewAtEnd()
            if (!messageList.itemAtIndex(messageList.count - 1))
                probe.fail("bubble not created")
            arrivalTimes.push(probe.now() - arrivedAt)
            if (++arrivals < probe.repeats)
                Qt.callLater(receiveOne)
            else
                probe.reportMedian(arrivalTimes)
        })
    }
    function arrival() {
        conversationService.sigReplyMessage(probe.conversationsText)
        if (chats.model.count === 0)
            probe.fail("no conversations")
        var last = chats.model.get(chats.model.count - 1)
        chats.openChat(last.cid, last.kind, last.name)
        chats.addHistory(last.cid, JSON.parse(probe.archivePageText))
        afterFrame(function () { messageList.positionViewAtEnd(); afterFrame(receiveOne) })
    }

    // The long conversation opened with its newest page, scrolled up a screenful of rows at a time while
    // the archive's older pages come in above, to its start; then down to its end.
    function topRow() {
        for (var y = messageList.contentY; y < messageList.contentY + messageList.height; y += 3) {
            var row = messageList.indexAt(messageList.width / 2, y)
            if (row >= 0)
                return row
        }
        return 0
    }
    function scrollUp() {
        if (chats.loadingOlder.length > 0) {
            afterFrame(scrollUp)
            return
        }
        var row = topRow()
        if (row === 0 && chats.historyComplete(chats.openConversation)) {
            if (messageList.count !== probe.archiveCount)
                probe.fail("history not complete: " + messageList.count)
            afterFrame(scrollDown)
            return
        }
        // At the top the view asks for the next page itself once it moves; here it stays.
        if (row === 0)
            chats.loadOlder(chats.openConversation)
        else
            messageList.positionViewAtIndex(Math.max(0, row - probe.scrollRows), ListView.Beginning)
        afterFrame(scrollUp)
    }
    function scrollDown() {
        var row = topRow()
        if (row >= messageList.count - 1 || messageList.atYEnd) {
            probe.reportPeak()
            return
        }
        messageList.positionViewAtIndex(Math.min(messageList.count - 1, row + probe.scrollRows), ListView.Beginning)
        afterFrame(scrollDown)
    }
    function history() {
        conversationService.sigReplyMessage(probe.conversationsText)
        var last = chats.model.get(chats.model.count - 1)
        chats.openChat(last.cid, last.kind, last.name)
        afterFrame(showNewest)
    }
    function showNewest() {
        if (messageList.count === 0) {
            afterFrame(showNewest)
            return
        }
        messageList.positionViewAtEnd()
        afterFrame(scrollUp)
    }

    Timer {
        interval: 300
        running: true
        onTriggered: probe.mode === "contacts" ? showContacts() : probe.mode === "arrival" ? arrival() : history()
    }
}
