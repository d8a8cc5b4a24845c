import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../qml"

// The baseline: plain ListViews over plain ListModels with the same rows and fonts; see scale_bench.cpp.
Window {
    id: window
    width: 480
    height: 800
    visible: true

    property var onFrame: null
    onFrameSwapped: if (onFrame) { var next = onFrame; onFrame = null; next() }
    function afterFrame(action) { onFrame = action; window.update() }

    ListModel { id: contactModel }
    ListModel { id: conversationModel }
    ListModel { id: messageModel }

    StackLayout {
        anchors.fill: parent
        currentIndex: probe.mode === "contacts" ? 0 : 1

        ListView {
            id: contactList
            clip: true
            model: contactModel
            delegate: Column {
                width: ListView.view.width
                padding: Theme.gap
                Label { text: model.name; font.bold: true }
                Label { text: model.detail; color: Theme.muted; font.pixelSize: Theme.smallFont }
            }
        }

        ColumnLayout {
            spacing: 0
            ListView {
                id: conversationList
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                clip: true
                model: conversationModel
                delegate: Column {
                    width: ListView.view.width
                    padding: Theme.gap
                    Label { text: model.name + "  " + model.time; font.bold: true }
                    Label { text: model.preview; color: Theme.muted }
                }
            }
            ListView {
                id: messageList
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: messageModel
                spacing: 2
                // The next older page while the top is less than a screen away.
                onContentYChanged: if (contentY - originY < height) window.loadOlder()
                delegate: Column {
                    width: ListView.view.width
                    padding: Theme.gap
                    Label { text: model.senderName; color: Theme.muted; font.pixelSize: Theme.smallFont }
                    Label { text: model.text; width: parent.width * 0.8; wrapMode: Text.Wrap }
                }
            }
        }
    }

    function showContacts() {
        var sentAt = probe.now()
        var reply = JSON.parse(probe.usersText)
        contactModel.clear()
        for (var i = 0; i < reply.users.length; ++i) {
            var user = reply.users[i]
            if (String(user.uid) === "1")
                continue
            contactModel.append({ "name": String(user.name),
                                  "detail": String(user.department) + "  " + String(user.signature) })
        }
        afterFrame(function () {
            if (contactList.count === 0)
                probe.fail("contacts not shown")
            probe.report(probe.now() - sentAt)
        })
    }

    property var conversationRows: ({})
    function listConversations() {
        var reply = JSON.parse(probe.conversationsText)
        for (var i = 0; i < reply.conversations.length; ++i) {
            var item = reply.conversations[i]
            conversationRows[String(item.id)] = i
            conversationModel.append({ "cid": String(item.id), "name": String(item.name),
                                       "preview": probe.hexToText(item.last_data), "time": Number(item.last_time) })
        }
        return conversationModel.get(conversationModel.count - 1).cid
    }
    function appendMessage(item) {
        messageModel.append({ "uuid": String(item.uuid), "senderName": String(item.fromName || ""),
                              "text": probe.hexToText(item.data), "time": Number(item.send_time) })
    }

    property int arrivals: 0
    property var arrivalTimes: []
    property string open: ""
    function receiveOne() {
        var body = JSON.stringify({ "type": "text", "data": "新消息 " + arrivals, "uuid": "arrival-" + arrivals,
                                    "send_time": 1800000000000 + arrivals * 1000, "name": "" })
        var arrivedAt = probe.now()
        var parsed = JSON.parse(body)
        messageModel.append({ "uuid": parsed.uuid, "senderName": "", "text": parsed.data, "time": parsed.send_time })
        var row = conversationRows[open]
        conversationModel.set(row, { "preview": parsed.data, "time": parsed.send_time })
        if (row > 0) {
            conversationModel.move(row, 0, 1)
            for (var i = 0; i <= row; ++i)
                conversationRows[conversationModel.get(i).cid] = i
        }
        messageList.positionViewAtEnd()
        afterFrame(function () {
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
        open = listConversations()
        var page = JSON.parse(probe.archivePageText)
        for (var i = 0; i < page.messages.length; ++i)
            appendMessage(page.messages[i])
        afterFrame(function () { messageList.positionViewAtEnd(); afterFrame(receiveOne) })
    }

    // The same pages of the archive as the client gets, put in above the rows, to the start.
    property int oldest: 0
    property bool loading: false
    function loadOlder() {
        if (loading || oldest === 0)
            return
        loading = true
        Qt.callLater(addOlder)
    }
    function addOlder() {
        var page = JSON.parse(probe.archivePage(oldest, 50)).messages
        for (var i = 0; i < page.length; ++i)
            messageModel.insert(i, { "uuid": String(page[i].uuid), "senderName": String(page[i].fromName || ""),
                                     "text": probe.hexToText(page[i].data), "time": Number(page[i].send_time) })
        oldest = Math.max(0, oldest - page.length)
        loading = false
    }
    function topRow() {
        for (var y = messageList.contentY; y < messageList.contentY + messageList.height; y += 3) {
            var row = messageList.indexAt(messageList.width / 2, y)
            if (row >= 0)
                return row
        }
        return 0
    }
    function scrollUp() {
        if (loading) {
            afterFrame(scrollUp)
            return
        }
        var row = topRow()
        if (row === 0 && oldest === 0) {
            if (messageList.count !== probe.archiveCount)
                probe.fail("history not complete: " + messageList.count)
            afterFrame(scrollDown)
            return
        }
        // At the top the view asks for the next page itself once it moves; here it stays.
        if (row === 0)
            loadOlder()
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
        listConversations()
        var page = JSON.parse(probe.archivePage(probe.archiveCount, 50)).messages
        for (var i = 0; i < page.length; ++i)
            appendMessage(page[i])
        oldest = probe.archiveCount - page.length
        afterFrame(function () { messageList.positionViewAtEnd(); afterFrame(scrollUp) })
    }

    Timer {
        interval: 300
        running: true
        onTriggered: probe.mode === "contacts" ? showContacts() : probe.mode === "arrival" ? arrival() : history()
    }
}
