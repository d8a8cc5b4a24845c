import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The OA server address and the network choice, before login.
Dialog {
    id: dialog
    property var backend
    modal: true
    title: qsTr("服务器设置")
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.em * 26, parent ? parent.width - Theme.em * 2 : Theme.em * 26)
    height: Math.min(implicitHeight, parent ? parent.height - Theme.em * 2 : implicitHeight)

    function load() {
        address.text = backend.readSetting("login", "dnsip")
        inner.text = backend.readSetting("login", "oainnet")
        outer.text = backend.readSetting("login", "oaoutnet")
        test.text = backend.readSetting("login", "oatestnet")
        var choice = backend.readSetting("login", "useroutnetlogin")
        network.currentIndex = choice === "0" ? 0 : choice === "1" ? 1 : 2
    }

    onAboutToShow: load()

    contentItem: GridLayout {
        columns: 2
        columnSpacing: 12
        rowSpacing: 8
        Label { text: qsTr("OA地址") }
        TextField { id: address; Layout.fillWidth: true; placeholderText: "http://oa.example:8080"; selectByMouse: true }
        Label {
            Layout.columnSpan: 2
            text: qsTr("未填写OA地址时按所选网络使用下面的地址：")
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: Theme.muted
            font.pixelSize: Theme.smallFont
        }
        Label { text: qsTr("网络") }
        ComboBox { id: network; Layout.fillWidth: true; model: [qsTr("内网"), qsTr("外网"), qsTr("测试网")] }
        Label { text: qsTr("内网地址") }
        TextField { id: inner; Layout.fillWidth: true; selectByMouse: true }
        Label { text: qsTr("外网地址") }
        TextField { id: outer; Layout.fillWidth: true; selectByMouse: true }
        Label { text: qsTr("测试网地址") }
        TextField { id: test; Layout.fillWidth: true; selectByMouse: true }
        RowLayout {
            Layout.columnSpan: 2
            Layout.alignment: Qt.AlignRight
            Button { text: qsTr("取消"); onClicked: dialog.reject() }
            Button {
                text: qsTr("保存")
                highlighted: true
                onClicked: {
                    backend.writeSetting("login", "dnsip", address.text.trim())
                    backend.writeSetting("login", "oainnet", inner.text.trim())
                    backend.writeSetting("login", "oaoutnet", outer.text.trim())
                    backend.writeSetting("login", "oatestnet", test.text.trim())
                    backend.writeSetting("login", "useroutnetlogin", String(network.currentIndex))
                    dialog.accept()
                }
            }
        }
    }
}
