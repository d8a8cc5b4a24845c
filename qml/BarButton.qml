import QtQuick 2.15
import QtQuick.Controls 2.15

// A flat text button on a light bar, drawn like the icon buttons: no fill at rest, a light shade and the
// accent colour under the pointer, a darker shade while pressed, the accent ring where the keyboard is.
ToolButton {
    id: button
    padding: Math.round(Theme.gap / 2)
    leftPadding: Theme.gap
    rightPadding: Theme.gap
    // Whole pixels: a layout gives out whole pixels, and a text a fraction narrower than it is gets elided.
    implicitWidth: Math.ceil(implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: Math.round(Theme.em * 2.2)
    Accessible.name: text

    contentItem: Label {
        text: button.text
        font: button.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.hovered || button.visualFocus ? Theme.accent : Theme.text
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: Theme.radius
        color: button.down ? Theme.line : button.hovered ? Theme.panel : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
