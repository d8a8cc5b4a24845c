import QtQuick 2.15
import QtQuick.Window 2.15

// A received shake: the window moves quickly to and fro and comes back to where it was.
SequentialAnimation {
    id: shake
    property Window window
    // Where the window stood when the shake began. Set before the animation starts: the steps take their
    // targets from it when the group starts, not when each step does.
    property int origin: 0

    // A shake while one runs does not start again from a moved window.
    function play() {
        if (running || !window)
            return
        origin = window.x
        restart()
    }

    NumberAnimation { target: shake.window; property: "x"; to: shake.origin + 12; duration: 40 }
    NumberAnimation { target: shake.window; property: "x"; to: shake.origin - 12; duration: 80 }
    NumberAnimation { target: shake.window; property: "x"; to: shake.origin + 8; duration: 70 }
    NumberAnimation { target: shake.window; property: "x"; to: shake.origin - 8; duration: 70 }
    NumberAnimation { target: shake.window; property: "x"; to: shake.origin; duration: 40 }
}
