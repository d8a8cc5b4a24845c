import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Below the header once the OA session is lost for good (renewing it in the background failed): the
// user logs in again from here.
Rectangle {
    id: banner
    property var account
    signal relogin()
    visible: account.sessionProblem.length > 0
    // The row's height, not its implicitHeight (see ConnectionBanner).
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
            objectName: "oaSessionText"
            Layout.fillWidth: true
            text: qsTr("与OA服务器的会话已失效")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.smallFont
        }
        Button {
            objectName: "oaSessionRelogin"
            text: qsTr("重新登录")
            flat: true
            onClicked: banner.relogin()
        }
    }
}
