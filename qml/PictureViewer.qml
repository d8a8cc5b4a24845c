import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

// A picture of the conversation over the whole window: at its own size, shrunk to fit when larger, never
// blown up; a click or Esc closes it.
Popup {
    id: viewer
    property string path: ""
    // The picture's own size as its message gives it; 0 when unknown.
    property int pictureWidth: 0
    property int pictureHeight: 0

    function show(picturePath, width, height) {
        pictureWidth = Math.max(0, Number(width) || 0)
        pictureHeight = Math.max(0, Number(height) || 0)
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
        // Decoded no larger than the window can show, nor larger than the picture is: a size asked for is
        // also a size the decoder scales up to. Of unknown size it is decoded whole (pictures on disk are
        // within the download's pixel limit).
        readonly property bool sizeKnown: viewer.pictureWidth > 0 && viewer.pictureHeight > 0
        sourceSize: sizeKnown ? Qt.size(Math.min(viewer.pictureWidth, Math.ceil(viewer.width * room * Screen.devicePixelRatio)),
                                        Math.min(viewer.pictureHeight, Math.ceil(viewer.height * room * Screen.devicePixelRatio)))
                              : undefined
        source: viewer.path.length > 0 ? "file://" + viewer.path : ""
    }

    MouseArea {
        anchors.fill: parent
        onClicked: viewer.close()
    }
}
