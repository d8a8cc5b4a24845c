import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Which network's OA address the client uses; takes effect at the next login.
ColumnLayout {
    id: page
    property var session
    spacing: 10

    function load() {
        var choice = session.backend.readSetting("login", "useroutnetlogin")
        network.currentIndex = choice === "0" ? 0 : choice === "1" ? 1 : 2
    }

    Component.onCompleted: load()

    Label { id: networkLabel; text: qsTr("网络选择"); font.bold: true }
    ComboBox {
        id: network
        Layout.fillWidth: true
        model: [qsTr("内网"), qsTr("外网"), qsTr("测试网")]
        Accessible.name: networkLabel.text
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("当前OA地址：%1").arg(session.account.oaAddressSetting())
        textFormat: Text.PlainText
        color: Theme.muted
        wrapMode: Text.Wrap
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("填写了OA地址时网络选择不起作用；新的选择在下次登录时生效。")
        color: Theme.muted
        font.pixelSize: Theme.smallFont
        wrapMode: Text.Wrap
    }
    Item { Layout.fillHeight: true }
    Button {
        Layout.alignment: Qt.AlignRight
        text: qsTr("保存")
        highlighted: true
        onClicked: {
            session.backend.writeSetting("login", "useroutnetlogin", String(network.currentIndex))
            session.notice(qsTr("已保存"))
        }
    }
}
