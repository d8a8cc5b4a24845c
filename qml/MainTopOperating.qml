import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "logic/Status.js" as Status

// The own name, signature and connection state at the top of the main panel.
Rectangle {
    id: top
    property var session
    signal editSignature()
    signal openMenu(Item anchor)
    // The row's height, not its implicitHeight: reading a layout's implicitHeight lays it out again on the
    // spot, which loops back into this binding.
    implicitHeight: content.height + Theme.gap * 2
    color: Theme.accent

    readonly property var status: Status.of(session.im)
    // The presence chosen for contacts, shown while connected.
    readonly property string own: session.presence ? session.presence.own : "online"

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.gap
        spacing: Theme.gap
        Avatar {
            Layout.alignment: Qt.AlignTop
            name: session.account.me.name
            border.color: "white"
            border.width: 2
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: session.account.me.name
                textFormat: Text.PlainText
                color: Theme.accentText
                font.bold: true
                elide: Text.ElideRight
            }
            LinkLabel {
                Layout.fillWidth: true
                text: session.account.me.signature.length > 0 ? session.account.me.signature : qsTr("编辑个性签名")
                textFormat: Text.PlainText
                color: Theme.accentTextMuted
                font.pixelSize: Theme.smallFont
                elide: Text.ElideRight
                Accessible.name: qsTr("编辑个性签名")
                onClicked: top.editSignature()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.gap / 2
                Rectangle {
                    implicitWidth: Theme.gap
                    implicitHeight: Theme.gap
                    radius: width / 2
                    color: top.status.kind === "online" && top.own === "online" ? Theme.online
                         : top.status.kind === "offline" || top.status.kind === "online" && top.own === "invisible" ? Theme.muted
                         : Theme.warning
                }
                Label {
                    objectName: "imStatus"
                    Layout.fillWidth: true
                    text: top.status.kind === "online" ? (top.own === "away" ? qsTr("离开") : top.own === "invisible" ? qsTr("隐身") : qsTr("在线"))
                        : top.status.kind === "connecting" ? qsTr("正在连接…")
                        : top.status.kind === "retry" ? qsTr("未连接")
                        : qsTr("离线")
                    textFormat: Text.PlainText
                    color: Theme.accentText
                    font.pixelSize: Theme.smallFont
                    elide: Text.ElideRight
                }
            }
        }
        IconButton {
            id: menuButton
            objectName: "menuButton"
            Layout.alignment: Qt.AlignTop
            text: qsTr("菜单")
            iconName: "menu"
            onAccentBar: true
            onClicked: top.openMenu(menuButton)
        }
    }
}
