import QtQuick 2.15

// One of the program's own icons (resource/icons), laid out at the size shown and drawn sharp at it.
Item {
    property string name
    property real size: Theme.em
    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        source: parent.name.length > 0 ? "qrc:/resource/icons/" + parent.name + ".svg" : ""
        // In logical pixels: Qt renders an SVG at this size times the screen's pixel ratio.
        sourceSize.width: Math.ceil(parent.size)
        sourceSize.height: Math.ceil(parent.size)
        fillMode: Image.PreserveAspectFit
    }
}
