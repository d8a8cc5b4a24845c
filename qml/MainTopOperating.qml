import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The own name, signature and connection state at the top of the main panel.
Rectangle {
    id: top
    property var session
    property Theme theme: Theme {}
    signal editSignature()
    signal openMenu(Item anchor)
    implicitHeight: 86
    color: theme.accent

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Avatar { name: session.me.name; width: 48; border.color: "white"; border.width: 2 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: session.me.name
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: session.me.signature.length > 0 ? session.me.signature : qsTr("编辑个性签名")
                textFormat: Text.PlainText
                color: "#dce8ff"
                font.pixelSize: 12
                elide: Text.ElideRight
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: top.editSignature() }
            }
            RowLayout {
                spacing: 6
                Rectangle {
                    width: 8; height: 8; radius: 4
                    color: session.imConnected ? theme.online : "#f0b429"
                }
                Label {
                    objectName: "imStatus"
                    text: session.imStatusText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 11
                }
                Label {
                    text: qsTr("心跳 %1/%2 · 重连 %3").arg(session.heartbeats).arg(session.heartbeatsLost).arg(session.reconnections)
                    color: "#b9cdf3"
                    font.pixelSize: 10
                    ToolTip.visible: heartbeatArea.containsMouse
                    ToolTip.text: qsTr("已发送心跳 %1，丢失 %2，自动重连 %3 次；登录时间 %4")
                                  .arg(session.heartbeats).arg(session.heartbeatsLost).arg(session.reconnections).arg(session.loginTime)
                    MouseArea { id: heartbeatArea; anchors.fill: parent; hoverEnabled: true }
                }
            }
        }
        ToolButton {
            id: menuButton
            text: "☰"
            font.pixelSize: 18
            palette.buttonText: "white"
            onClicked: top.openMenu(menuButton)
        }
    }
}
