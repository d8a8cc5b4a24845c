import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "logic/NameSearch.js" as NameSearch

// Finds words in the loaded messages of the open conversation and jumps from hit to hit.
Rectangle {
    id: bar
    objectName: "historySearch"
    // The conversation's message list (a MessageModel, or any list model with text and fileName) and the
    // view that shows it.
    property var messages
    property var view
    property var hits: []
    property int current: -1
    property alias query: field.text
    // Closed by the user (Esc, ✕): the keyboard goes back to the conversation.
    signal closed()

    implicitHeight: row.implicitHeight + Theme.gap
    color: Theme.panel
    // Esc closes the bar from its field and from its buttons.
    Keys.onEscapePressed: close()
    border.color: Theme.line

    function texts() {
        if (messages && messages.searchTexts)
            return messages.searchTexts()
        var result = []
        for (var i = 0; messages && i < messages.count; ++i) {
            var message = messages.get(i)
            result.push(message.text + " " + message.fileName)
        }
        return result
    }

    function find() {
        hits = NameSearch.hits(texts(), field.text)
        current = -1
        step(true)
    }

    // Newest hit first, then older ones (backwards) or newer ones.
    function step(backwards) {
        current = NameSearch.nextHit(hits, current, backwards)
        if (current >= 0 && view) {
            view.stickToEnd = false
            view.currentIndex = current
            view.positionViewAtIndex(current, ListView.Center)
        }
    }

    function start() {
        visible = true
        field.forceActiveFocus()
        field.selectAll()
    }

    function close() {
        stop()
        closed()
    }

    function stop() {
        visible = false
        hits = []
        current = -1
        if (view)
            view.currentIndex = -1
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: Theme.gap / 2
        TextField {
            id: field
            Layout.fillWidth: true
            placeholderText: qsTr("查找聊天记录")
            Accessible.name: qsTr("查找聊天记录")
            selectByMouse: true
            onTextEdited: bar.find()
            Keys.onReturnPressed: bar.step(!(event.modifiers & Qt.ShiftModifier))
            Keys.onEnterPressed: bar.step(!(event.modifiers & Qt.ShiftModifier))
        }
        Label {
            objectName: "hitCount"
            text: bar.hits.length === 0 ? (field.text.length > 0 ? qsTr("无结果") : "")
                                        : qsTr("%1/%2").arg(bar.hits.indexOf(bar.current) + 1).arg(bar.hits.length)
            textFormat: Text.PlainText
            color: Theme.muted
        }
        BarButton {
            text: "↑"
            enabled: bar.hits.length > 0
            opacity: enabled ? 1 : 0.45
            Accessible.name: qsTr("上一个")
            onClicked: bar.step(true)
        }
        BarButton {
            text: "↓"
            enabled: bar.hits.length > 0
            opacity: enabled ? 1 : 0.45
            Accessible.name: qsTr("下一个")
            onClicked: bar.step(false)
        }
        IconButton {
            iconName: "cancel"
            text: qsTr("关闭查找")
            onClicked: bar.close()
        }
    }
}
