import QtQuick 2.15
import QtQuick.Controls 2.15

// Over a conversation scrolled away from its end: a round button back to the newest message, with the count
// of messages that came in below meanwhile.
IconButton {
    id: jump
    // The message list it belongs to (ChatView's ListView with stickToEnd).
    property ListView list
    // Messages put in at the end while the list was away from it.
    property int unseen: 0
    readonly property string unseenText: unseen > 99 ? "99+" : String(unseen)

    objectName: "jumpToLatest"
    iconName: "latest"
    text: unseen > 0 ? qsTr("回到最新消息（%1条新消息）").arg(unseenText) : qsTr("回到最新消息")
    visible: list !== null && list.count > 0 && !list.stickToEnd && !list.atYEnd
    implicitWidth: Math.round(Theme.em * 2.4)
    background: Rectangle {
        radius: height / 2
        color: jump.down ? Theme.line : jump.hovered ? Theme.panel : "white"
        border.color: jump.visualFocus ? Theme.accent : Theme.line
        border.width: jump.visualFocus ? 2 : 1
    }
    onClicked: {
        list.stickToEnd = true
        list.positionViewAtEnd()
    }

    Connections {
        target: jump.list
        function onStickToEndChanged() {
            if (jump.list.stickToEnd)
                jump.unseen = 0
        }
    }
    Connections {
        target: jump.list ? jump.list.model : null
        ignoreUnknownSignals: true
        function onRowsInserted(parent, first, last) {
            if (!jump.list.stickToEnd && first > 0 && last === jump.list.model.count - 1)
                jump.unseen += last - first + 1
        }
        function onModelReset() { jump.unseen = 0 }
    }

    Rectangle {
        visible: jump.unseen > 0
        anchors.horizontalCenter: parent.right
        anchors.verticalCenter: parent.top
        anchors.horizontalCenterOffset: -Theme.gap / 2
        anchors.verticalCenterOffset: Theme.gap / 2
        width: Math.max(height, count.implicitWidth + Theme.gap)
        height: count.implicitHeight + 2
        radius: height / 2
        color: Theme.danger
        Label {
            id: count
            anchors.centerIn: parent
            text: jump.unseenText
            color: "white"
            font.pixelSize: Theme.smallFont
            font.bold: true
        }
    }
}
