import QtQuick 2.15

// Colours and sizes shared by the pages.
QtObject {
    readonly property color accent: "#1f6fe0"
    readonly property color accentDark: "#1656b3"
    readonly property color panel: "#f3f5f9"
    readonly property color line: "#dde3ec"
    readonly property color text: "#1e2430"
    readonly property color muted: "#7a8496"
    readonly property color mine: "#d6e6ff"
    readonly property color theirs: "#ffffff"
    readonly property color danger: "#c8392b"
    readonly property color online: "#2fa84f"
    readonly property int radius: 6
}
