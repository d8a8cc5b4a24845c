import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The OA server address and the network choice, before login.
Dialog {
    id: dialog
    property var backend
    modal: true
    // Takes the keyboard when open, so that Esc closes it.
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.em * 26, parent ? parent.width - Theme.em * 2 : Theme.em * 26)
    // A short window shrinks the dialog to its margins; the form then scrolls.
    margins: Theme.em

    function load() {
        address.text = backend.readSetting("login", "dnsip")
        inner.text = backend.readSetting("login", "oainnet")
        outer.text = backend.readSetting("login", "oaoutnet")
        test.text = backend.readSetting("login", "oatestnet")
        var choice = backend.readSetting("login", "useroutnetlogin")
        network.currentIndex = choice === "0" ? 0 : choice === "1" ? 1 : 2
    }

    function save() {
        backend.writeSetting("login", "dnsip", address.text.trim())
        backend.writeSetting("login", "oainnet", inner.text.trim())
        backend.writeSetting("login", "oaoutnet", outer.text.trim())
        backend.writeSetting("login", "oatestnet", test.text.trim())
        backend.writeSetting("login", "useroutnetlogin", String(network.currentIndex))
        dialog.accept()
    }

    onAboutToShow: load()
    onOpened: address.forceActiveFocus()

    // The title is part of the form: a title bar's label answering a width change late loops the dialog's
    // height binding.
    contentItem: Flickable {
        implicitHeight: form.height
        contentHeight: form.height
        clip: true
        // Only when there is something to scroll: otherwise the controls get the mouse unfiltered.
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        GridLayout {
            id: form
            width: dialog.availableWidth
            // Narrow: each label above its field.
            columns: width < Theme.em * 20 ? 1 : 2
            columnSpacing: 12
            rowSpacing: 8
            Label {
                Layout.columnSpan: form.columns
                Layout.fillWidth: true
                text: qsTr("服务器设置")
                font.bold: true
                elide: Text.ElideRight
            }
            Label { id: addressLabel; text: qsTr("OA地址") }
            TextField {
                id: address
                Layout.fillWidth: true
                placeholderText: "http://oa.example:8080"
                selectByMouse: true
                Accessible.name: addressLabel.text
                onAccepted: dialog.save()
            }
            Label {
                Layout.columnSpan: form.columns
                text: qsTr("未填写OA地址时按所选网络使用下面的地址：")
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.muted
                font.pixelSize: Theme.smallFont
            }
            Label { id: networkLabel; text: qsTr("网络") }
            ComboBox {
                id: network
                Layout.fillWidth: true
                model: [qsTr("内网"), qsTr("外网"), qsTr("测试网")]
                Accessible.name: networkLabel.text
            }
            Label { id: innerLabel; text: qsTr("内网地址") }
            TextField { id: inner; Layout.fillWidth: true; selectByMouse: true; Accessible.name: innerLabel.text; onAccepted: dialog.save() }
            Label { id: outerLabel; text: qsTr("外网地址") }
            TextField { id: outer; Layout.fillWidth: true; selectByMouse: true; Accessible.name: outerLabel.text; onAccepted: dialog.save() }
            Label { id: testLabel; text: qsTr("测试网地址") }
            TextField { id: test; Layout.fillWidth: true; selectByMouse: true; Accessible.name: testLabel.text; onAccepted: dialog.save() }
            RowLayout {
                Layout.columnSpan: form.columns
                Layout.alignment: Qt.AlignRight
                Button { text: qsTr("取消"); onClicked: dialog.reject() }
                Button {
                    text: qsTr("保存")
                    highlighted: true
                    onClicked: dialog.save()
                }
            }
        }
    }
}
