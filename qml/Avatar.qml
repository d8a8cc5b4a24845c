import QtQuick 2.15

// A round badge with the first character of a name.
Rectangle {
    id: avatar
    property string name: ""
    property bool group: false
    // "online", "away", "offline", or "" for no mark.
    property string presence: ""
    implicitWidth: Theme.avatar
    implicitHeight: implicitWidth
    width: implicitWidth
    height: implicitHeight
    radius: width / 2
    color: group ? "#5a8f3c" : Qt.hsla((hash(name) % 360) / 360, 0.45, 0.5, 1)

    function hash(text) {
        var h = 0
        for (var i = 0; i < text.length; ++i)
            h = (h * 31 + text.charCodeAt(i)) % 100000
        return h
    }

    Text {
        anchors.centerIn: parent
        text: avatar.name.length > 0 ? avatar.name.charAt(0) : "?"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: Math.max(8, avatar.width * 0.45)
        font.bold: true
    }

    Rectangle {
        objectName: "presenceMark"
        visible: avatar.presence.length > 0
        width: Math.max(6, Math.round(avatar.width * 0.3))
        height: width
        radius: width / 2
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        border.color: "white"
        border.width: 1
        color: avatar.presence === "online" ? Theme.online : avatar.presence === "away" ? Theme.warning : Theme.muted
        Accessible.name: avatar.presence === "online" ? qsTr("在线") : avatar.presence === "away" ? qsTr("离开")
                                                                                              : qsTr("离线")
    }
}
