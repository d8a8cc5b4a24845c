import QtQuick 2.15
import QtQuick.Window 2.15

// The main window's size and position: kept in the settings, and always inside the available screen.
QtObject {
    id: placement

    property Window window
    property var backend
    // The N-th of several clients started side by side (0: none).
    property int slot: 0

    readonly property int availableWidth: Screen.desktopAvailableWidth
    readonly property int availableHeight: Screen.desktopAvailableHeight

    // "x,y,width,height" as saved, or null.
    function saved() {
        var parts = String(backend.readSetting("window", "geometry")).split(",").map(Number)
        if (parts.length !== 4 || parts.some(isNaN))
            return null
        return { "x": parts[0], "y": parts[1], "width": parts[2], "height": parts[3] }
    }

    function clamp(value, low, high) {
        return Math.max(low, Math.min(high, value))
    }

    function restore() {
        var last = saved()
        // Clients started side by side share the screen's width.
        var width = last ? last.width : slot > 0 ? Math.floor((availableWidth - 20) / 2) : Math.round(Theme.em * 56)
        var height = last ? last.height : Math.round(Theme.em * 39)
        width = clamp(width, window.minimumWidth, availableWidth)
        height = clamp(height, window.minimumHeight, availableHeight)
        var x = last ? last.x : Math.round((availableWidth - width) / 2)
        var y = last ? last.y : Math.round((availableHeight - height) / 2)
        if (slot > 0 && !last) {
            x = (slot - 1) * (width + 20)
            y = 0
        }
        window.width = width
        window.height = height
        window.x = clamp(x, 0, availableWidth - width)
        window.y = clamp(y, 0, availableHeight - height)
        saving.stop()
        restored = true
    }

    property bool restored: false

    function save() {
        if (!restored || window.visibility === Window.Maximized || window.visibility === Window.FullScreen)
            return
        backend.writeSetting("window", "geometry", [window.x, window.y, window.width, window.height].join(","))
    }

    property Timer saving: Timer {
        interval: 800
        onTriggered: placement.save()
    }

    property Connections moves: Connections {
        target: placement.window
        function onXChanged() { if (placement.restored) placement.saving.restart() }
        function onYChanged() { if (placement.restored) placement.saving.restart() }
        function onWidthChanged() { if (placement.restored) placement.saving.restart() }
        function onHeightChanged() { if (placement.restored) placement.saving.restart() }
    }
}
