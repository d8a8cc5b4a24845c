import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A group's members with names from the OA users, who is in the room now, and one's own role.
Popup {
    id: members
    objectName: "groupMembers"
    property var session
    property string room: ""
    readonly property var groups: session.groups
    readonly property var rows: room.length > 0 && groups.occupants !== null ? groups.memberRows(room) : []
    readonly property string own: groups.occupants !== null ? groups.ownAffiliation(room) : ""

    modal: true
    focus: true
    padding: Theme.gap
    width: Math.min(Math.round(Theme.em * 18), Overlay.overlay ? Overlay.overlay.width - Theme.em * 2 : 400)
    height: Math.min(Math.round(Theme.em * 24), Overlay.overlay ? Overlay.overlay.height - Theme.em * 2 : 400)
    anchors.centerIn: Overlay.overlay

    function nameOf(row) {
        return (row.self ? session.account.me.name : session.contacts.nameOf(row.uid)) || row.uid
    }

    function roleText(affiliation) {
        return affiliation === "owner" ? qsTr("群主") : affiliation === "admin" ? qsTr("管理员")
             : affiliation === "member" ? qsTr("成员") : qsTr("访客")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.gap / 2
        Label {
            Layout.fillWidth: true
            text: qsTr("%1 位成员").arg(members.rows.length)
                  + (members.own.length > 0 ? qsTr("，我是%1").arg(members.roleText(members.own)) : "")
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideRight
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: members.rows
            delegate: RowLayout {
                width: ListView.view.width
                spacing: Theme.gap
                Avatar {
                    name: members.nameOf(modelData)
                    presence: modelData.present ? "online" : "offline"
                    implicitWidth: Math.round(Theme.avatar * 0.8)
                }
                Label {
                    Layout.fillWidth: true
                    text: members.nameOf(modelData)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Label {
                    text: (modelData.affiliation === "owner" || modelData.affiliation === "admin"
                           ? members.roleText(modelData.affiliation) + " · " : "")
                          + (modelData.present ? qsTr("在群里") : qsTr("不在"))
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.smallFont
                }
            }
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: qsTr("关闭")
            onClicked: members.close()
        }
    }
}
