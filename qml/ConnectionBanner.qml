import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "logic/Status.js" as Status

// Below the header while the IM connection is not up: why, when the next attempt comes, and "now".
Rectangle {
    id: banner
    property var im
    readonly property var status: Status.of(im)
    visible: im.wantOnline && status.kind !== "online"
    // The row's height, not its implicitHeight: reading a layout's implicitHeight lays it out again on the
    // spot, and the wrapped text then loops back into this binding.
    implicitHeight: visible ? row.height + Theme.gap : 0
    color: Theme.banner

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: Theme.gap / 2
        anchors.leftMargin: Theme.gap
        anchors.rightMargin: Theme.gap / 2
        spacing: Theme.gap / 2
        Label {
            objectName: "connectionText"
            Layout.fillWidth: true
            text: banner.status.kind === "retry" ? qsTr("未连接到即时通讯服务器，%1 秒后重新连接").arg(banner.status.seconds)
                : banner.status.kind === "unavailable" ? qsTr("即时通讯不可用")
                : banner.status.kind === "unresolved" ? qsTr("无法解析即时通讯服务器地址")
                : qsTr("正在连接即时通讯服务器…")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.smallFont
        }
        Button {
            objectName: "reconnectNow"
            visible: Status.canRetryNow(banner.status)
            text: qsTr("立即重连")
            flat: true
            onClicked: banner.im.retryNow()
        }
    }
}
