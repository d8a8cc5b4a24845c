pragma Singleton
import QtQuick 2.15

// Colours and sizes shared by the pages; sizes follow the font, so they grow with it and with scaling.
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
    readonly property color warning: "#f0b429"
    readonly property color banner: "#fff4d6"
    readonly property color accentText: "#ffffff"
    readonly property color accentTextMuted: "#dce8ff"
    // Icons of flat buttons at rest.
    readonly property color icon: "#56627a"
    readonly property int radius: 6

    property FontMetrics metrics: FontMetrics {}
    // One line of the default font: the unit of every size.
    readonly property real em: Math.ceil(metrics.height)
    readonly property real gap: Math.round(em / 2)
    readonly property real smallFont: Math.max(9, Math.round(metrics.font.pixelSize > 0 ? metrics.font.pixelSize * 0.85
                                                                                         : metrics.height * 0.7))
    readonly property real avatar: Math.round(em * 2.3)
}
