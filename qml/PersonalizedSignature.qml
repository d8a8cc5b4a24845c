import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "修改个性签名": the own signature, sent to the OA server.
Dialog {
    id: dialog
    property var session
    modal: true
    // Takes the keyboard when open, so that Esc closes it.
    focus: true
    title: qsTr("修改个性签名")
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.em * 24, parent ? parent.width - Theme.em * 2 : Theme.em * 24)
    onAboutToShow: field.text = session.account.me.signature
    onOpened: field.forceActiveFocus()

    function save() {
        session.contacts.setSignature(field.text)
        dialog.accept()
    }

    contentItem: ColumnLayout {
        spacing: 12
        TextField {
            id: field
            Layout.fillWidth: true
            maximumLength: 200
            selectByMouse: true
            placeholderText: qsTr("写点什么吧")
            Accessible.name: dialog.title
            onAccepted: dialog.save()
        }
        RowLayout {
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
