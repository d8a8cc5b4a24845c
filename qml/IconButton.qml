import QtQuick 2.15
import QtQuick.Controls 2.15

// A flat button that shows one of the program's icons (resource/icons). Its text is not drawn: it is the
// tooltip and the name a screen reader says.
ToolButton {
    id: button
    property string iconName
    // Filled with the accent colour: the composer's send button.
    property bool accent: false

    display: AbstractButton.IconOnly
    // Reached with Tab, but a click leaves the keyboard where it was: after the shake or the file button the
    // user types on in the composer (a click that took the focus swallowed the text, and its space pressed
    // the button again).
    focusPolicy: Qt.TabFocus
    padding: Math.round(Theme.gap / 2)
    implicitWidth: Math.round(Theme.em * 2)
    implicitHeight: implicitWidth
    icon.source: iconName.length > 0 ? "qrc:/resource/icons/" + iconName + ".svg" : ""
    // Not icon.height: icon.width: the icon is one value, so that binding would loop.
    readonly property int iconSize: Math.round(Theme.em * 1.2)
    icon.width: iconSize
    icon.height: iconSize
    // On a coloured bar: white icon, a lighter shade under the pointer.
    property bool onAccentBar: false
    icon.color: accent || onAccentBar ? Theme.accentText : hovered || visualFocus ? Theme.accent : Theme.icon
    opacity: enabled ? 1 : 0.45

    Accessible.name: text
    // A press puts the tooltip away until the pointer leaves: it would cover the menu or picker just opened.
    property bool tipDismissed: false
    onPressed: tipDismissed = true
    onHoveredChanged: if (!hovered) tipDismissed = false
    ToolTip.visible: hovered && !tipDismissed && text.length > 0
    ToolTip.delay: 600
    ToolTip.text: text

    background: Rectangle {
        radius: button.accent ? height / 2 : Theme.radius
        color: button.accent ? (button.down ? Theme.accentDark : Theme.accent)
             : button.onAccentBar ? (button.down ? Theme.accentDark : button.hovered ? Qt.lighter(Theme.accent, 1.2) : "transparent")
             : button.down ? Theme.line : button.hovered ? Theme.panel : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: button.accent ? Theme.accentDark : button.onAccentBar ? Theme.accentText : Theme.accent
    }
}
