import QtQuick 2.15
import QtQuick.Controls 2.15

// A short notice in the middle of the window, over the messages (at the bottom it covered the composer and
// the text it is about). Not a popup: an open popup holds back every shortcut of the window (Ctrl+F,
// Ctrl+Tab) while it shows.
Rectangle {
    id: toast
    objectName: "toast"
    property string text: ""
    // Above the pages and the dialogs, without taking the mouse or the keys.
    parent: Overlay.overlay
    z: 1000
    visible: false
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: Math.min(label.implicitWidth + Theme.gap * 2, parent ? parent.width - Theme.em * 2 : label.implicitWidth)
    height: label.implicitHeight + Theme.gap * 2
    color: "#323a46"
    radius: Theme.radius
    opacity: 0.92

    Label {
        id: label
        anchors.fill: parent
        anchors.margins: Theme.gap
        text: toast.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
    }

    Timer { id: hideTimer; interval: 2500; onTriggered: toast.visible = false }

    function show(message) {
        text = message
        visible = true
        hideTimer.restart()
    }
}
