import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

// A picture of the conversation over the whole window: at its own size, shrunk to fit when larger, never
// blown up; a click or Esc closes it.
Popup {
    id: viewer
    property string path: ""

    function show(picturePath) {
        path = picturePath
        open()
    }

    objectName: "pictureViewer"
    modal: true
    focus: true
    padding: 0
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    parent: Overlay.overlay
    background: Rectangle { color: "#e0101418" }
    onClosed: path = ""

    Image {
        id: picture
        objectName: "viewedPicture"
        anchors.centerIn: parent
        readonly property real room: 0.94
        readonly property real fit: Math.min(1, parent.width * room / Math.max(1, implicitWidth),
                                             parent.height * room / Math.max(1, implicitHeight))
        width: implicitWidth * fit
        height: implicitHeight * fit
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectFit
        // Decoded no larger than the window can show.
        sourceSize.width: Math.ceil(viewer.width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(viewer.height * Screen.devicePixelRatio)
        source: viewer.path.length > 0 ? "file://" + viewer.path : ""
    }

    MouseArea {
        anchors.fill: parent
        onClicked: viewer.close()
    }
}
