import QtQuick 2.15
import QtQuick.Controls 2.15

// A grid of emoji for the composer; a click (or Enter) puts one in and closes the grid.
Popup {
    id: picker
    objectName: "emojiPicker"
    signal picked(string emoji)

    readonly property var emoji: [
        "😀", "😁", "😂", "🤣", "😊", "😉", "😍", "😘", "😎", "🤔", "😐", "😴",
        "😅", "😭", "😡", "😱", "🙄", "😳", "🤗", "🙏", "👍", "👎", "👌", "👏",
        "💪", "🤝", "✌️", "👋", "🎉", "🎂", "🌹", "❤️", "💔", "⭐", "🔥", "☕",
        "🍺", "🍵", "📎", "📅", "✅", "❌", "❓", "⚠️", "💯", "🚀", "🌙", "☀️"
    ]
    readonly property int columns: 8
    // The button it opens from. The grid is placed by hand, above the button where there is room and always
    // inside the window: left to place itself in a short window, a popup flips to and fro without end.
    property Item opener
    parent: Overlay.overlay
    padding: Theme.gap / 2
    focus: true
    height: parent ? Math.min(implicitHeight, parent.height - Theme.gap * 2) : implicitHeight

    onAboutToShow: {
        if (!opener || !parent)
            return
        var at = opener.mapToItem(parent, 0, 0)
        x = Math.max(Theme.gap, Math.min(at.x, parent.width - width - Theme.gap))
        y = Math.max(Theme.gap, Math.min(at.y - height, parent.height - height - Theme.gap))
    }

    contentItem: GridView {
        id: grid
        implicitWidth: cellWidth * picker.columns
        implicitHeight: cellHeight * Math.ceil(picker.emoji.length / picker.columns)
        cellWidth: Math.round(Theme.em * 1.9)
        cellHeight: cellWidth
        model: picker.emoji
        keyNavigationEnabled: true
        focus: true
        clip: true
        Keys.onReturnPressed: picker.choose(currentIndex)
        Keys.onEnterPressed: picker.choose(currentIndex)
        delegate: ToolButton {
            width: grid.cellWidth
            height: grid.cellHeight
            padding: 0
            text: modelData
            font.pixelSize: Math.round(Theme.em * 1.1)
            highlighted: GridView.isCurrentItem && grid.activeFocus
            Accessible.name: modelData
            onClicked: picker.choose(index)
            // A colour emoji may be wider than a letter of the same size: never elided to "…".
            contentItem: Text {
                text: parent.text
                font: parent.font
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                fontSizeMode: Text.Fit
                minimumPixelSize: 8
            }
        }
    }

    function choose(index) {
        if (index < 0 || index >= emoji.length)
            return
        picked(emoji[index])
        close()
    }
}
