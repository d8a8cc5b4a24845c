import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import "../../qml"

TestCase {
    id: test
    name: "WindowPlacement"
    when: windowShown

    Component {
        id: setup
        Item {
            id: fixture
            property alias window: window
            property alias placement: placement
            property var settings: ({})
            function readSetting(group, key) { return settings[group + "/" + key] || "" }
            function writeSetting(group, key, value) { settings[group + "/" + key] = String(value) }
            Window { id: window; minimumWidth: 300; minimumHeight: 200 }
            WindowPlacement { id: placement; window: window; backend: fixture }
        }
    }

    function test_opensWithinTheScreenAndRemembers_data() {
        var w = Screen.desktopAvailableWidth, h = Screen.desktopAvailableHeight
        return [
            { tag: "first start", saved: "", fits: true },
            { tag: "saved inside", saved: "10,20,400,300", expected: [10, 20, 400, 300] },
            { tag: "saved larger than the screen", saved: "0,0," + (w + 500) + "," + (h + 500), expected: [0, 0, w, h] },
            { tag: "saved off the screen", saved: (w + 100) + "," + (h + 100) + ",400,300", expected: [w - 400, h - 300, 400, 300] },
            { tag: "saved below the minimum", saved: "0,0,10,10", expected: [0, 0, 300, 200] },
            { tag: "garbage", saved: "a,b,c", fits: true }
        ]
    }

    function test_opensWithinTheScreenAndRemembers(row) {
        var made = createTemporaryObject(setup, test)
        if (row.saved.length > 0)
            made.settings["window/geometry"] = row.saved
        made.placement.restore()
        var window = made.window
        if (row.expected)
            compare([window.x, window.y, window.width, window.height], row.expected)
        verify(window.x >= 0 && window.y >= 0)
        verify(window.x + window.width <= Screen.desktopAvailableWidth)
        verify(window.y + window.height <= Screen.desktopAvailableHeight)
        window.width = 320
        made.placement.save()
        compare(made.settings["window/geometry"], [window.x, window.y, 320, window.height].join(","))
    }
}
