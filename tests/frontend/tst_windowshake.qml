import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import "../../qml"

// A shake ends where the window stood, also when a second one comes during the first.
TestCase {
    name: "WindowShake"
    when: windowShown

    Window { id: window; visible: true; x: 650; y: 40; width: 200; height: 100 }
    WindowShake { id: shake; window: window }

    function test_endsWhereTheWindowStood_data() {
        return [ { tag: "one shake", shakes: 1 }, { tag: "a second during the first", shakes: 2 } ]
    }

    function test_endsWhereTheWindowStood(row) {
        tryCompare(window, "x", 650)
        shake.play()
        if (row.shakes > 1) {
            wait(60)
            shake.play()
        }
        tryCompare(shake, "running", false)
        compare(window.x, 650)
    }
}
