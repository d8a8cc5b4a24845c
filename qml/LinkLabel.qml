import QtQuick 2.15
import QtQuick.Controls 2.15

// A text that acts as a button: clicked by the mouse, or from the keyboard (Tab to it, Enter or Space).
Label {
    id: link
    signal clicked()

    activeFocusOnTab: true
    font.underline: activeFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onSpacePressed: clicked()

    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: link.clicked() }
}
