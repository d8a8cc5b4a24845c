import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A new group from chosen contacts.
Dialog {
    id: dialog
    property var session
    property var chosen: ({})
    modal: true
    title: qsTr("创建群")
    anchors.centerIn: Overlay.overlay
    width: 380
    height: 480
    onAboutToShow: {
        name.text = ""
        chosen = ({})
    }

    contentItem: ColumnLayout {
        spacing: 8
        TextField { id: name; Layout.fillWidth: true; placeholderText: qsTr("群名称"); maximumLength: 60; selectByMouse: true }
        Label { text: qsTr("选择成员") }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: session.contacts
            delegate: CheckDelegate {
                width: ListView.view.width
                text: model.name + (model.department.length > 0 ? "  ·  " + model.department : "")
                checked: !!dialog.chosen[model.uid]
                onToggled: {
                    var next = dialog.chosen
                    if (checked)
                        next[model.uid] = model.name
                    else
                        delete next[model.uid]
                    dialog.chosen = next
                }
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
                    session.createGroup(name.text, ids, names)
                    dialog.accept()
                }
            }
        }
    }
}
