import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A new group from chosen contacts.
Dialog {
    id: dialog
    property var session
    // uid -> name
    property var chosen: ({})
    modal: true
    // Takes the keyboard when open, so that Esc closes it.
    focus: true
    title: qsTr("创建群")
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.em * 22, parent ? parent.width - Theme.em * 2 : Theme.em * 22)
    height: Math.min(Theme.em * 28, parent ? parent.height - Theme.em * 2 : Theme.em * 28)
    function choose(uid, name, on) {
        var next = dialog.chosen
        if (on)
            next[uid] = name
        else
            delete next[uid]
        dialog.chosen = next
    }

    // The cursor waits in the name.
    onOpened: name.forceActiveFocus()
    onAboutToShow: {
        name.text = ""
        chosen = ({})
    }

    contentItem: ColumnLayout {
        spacing: Theme.gap
        TextField {
            id: name
            Layout.fillWidth: true
            placeholderText: qsTr("群名称")
            Accessible.name: placeholderText
            maximumLength: 60
            selectByMouse: true
        }
        Label { id: membersLabel; text: qsTr("选择成员") }
        KeyboardList {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.session.contacts.model
            Accessible.name: membersLabel.text
            onRowActivated: {
                var contact = dialog.session.contacts.model.get(row)
                dialog.choose(contact.uid, contact.name, dialog.chosen[contact.uid] === undefined)
            }
            delegate: CheckDelegate {
                id: choice
                width: ListView.view.width
                focusPolicy: Qt.NoFocus
                Accessible.name: model.name
                checked: dialog.chosen[model.uid] !== undefined
                // Names come from the OA server: plain text only.
                contentItem: Label {
                    leftPadding: choice.mirrored ? choice.indicator.width + choice.spacing : 0
                    rightPadding: choice.mirrored ? 0 : choice.indicator.width + choice.spacing
                    text: model.name + (model.department.length > 0 ? "  ·  " + model.department : "")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                onToggled: dialog.choose(model.uid, model.name, checked)
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button { text: qsTr("取消"); onClicked: dialog.reject() }
            Button {
                text: qsTr("确定")
                highlighted: true
                enabled: name.text.trim().length > 0 && Object.keys(dialog.chosen).length > 0
                onClicked: {
                    var ids = Object.keys(dialog.chosen)
                    var names = ids.map(function (id) { return dialog.chosen[id] })
                    dialog.session.groups.create(name.text, ids, names)
                    dialog.accept()
                }
            }
        }
    }
}
