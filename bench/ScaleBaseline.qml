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

    property int scrolledTo: 0
    function scrollStep() {
        scrolledTo = Math.max(0, scrolledTo - probe.scrollRows)
        messageList.positionViewAtIndex(scrolledTo, ListView.Beginning)
        afterFrame(function () {
            if (scrolledTo > 0)
                scrollStep()
            else
                probe.reportPeak()
        })
    }
    function history() {
        listConversations()
        for (var i = 0; i < probe.archiveCount; ++i)
            appendMessage(probe.archiveItem(i))
        scrolledTo = messageList.count
        afterFrame(scrollStep)
    }

    Timer {
        interval: 300
        running: true
        onTriggered: probe.mode === "contacts" ? showContacts() : probe.mode === "arrival" ? arrival() : history()
    }
}
