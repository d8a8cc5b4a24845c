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

    // "3 位成员 · 你是群主": how many, and one's own role once the room has said it.
    function heading() {
        var count = qsTr("%n 位成员", "", rows.length)
        if (own.length === 0)
            return count
        return count + " · " + (own === "owner" ? qsTr("你是群主") : own === "admin" ? qsTr("你是管理员")
                                : own === "member" ? qsTr("你是成员") : qsTr("你是访客"))
    }

    // A member the room does not report as present is offline, as the presence mark shows.
    function statusText(row) {
        return (row.affiliation === "owner" || row.affiliation === "admin" ? roleText(row.affiliation) + " · " : "")
               + (row.present ? qsTr("在线") : qsTr("离线"))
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
            objectName: "membersHeading"
            text: members.heading()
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
                    objectName: "memberStatus"
                    text: members.statusText(modelData)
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
