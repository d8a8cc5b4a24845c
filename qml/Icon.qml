import QtQuick 2.15

// One of the program's own icons (resource/icons), drawn sharp at the size shown.
Image {
    property string name
    property real size: Theme.em
    source: name.length > 0 ? "qrc:/resource/icons/" + name + ".svg" : ""
    width: size
    height: size
    sourceSize.width: Math.ceil(size * 2)
    sourceSize.height: Math.ceil(size * 2)
    fillMode: Image.PreserveAspectFit
}
