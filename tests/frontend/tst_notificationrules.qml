import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/NotificationRules.js" as Rules

TestCase {
    name: "NotificationRules"

    function test_shouldNotify_data() {
        return [
            { tag: "window inactive", enabled: true, active: false, open: "a", id: "a", self: false, notify: true },
            { tag: "other conversation on screen", enabled: true, active: true, open: "b", id: "a", self: false, notify: true },
            { tag: "no conversation open", enabled: true, active: true, open: "", id: "a", self: false, notify: true },
            { tag: "conversation on screen", enabled: true, active: true, open: "a", id: "a", self: false, notify: false },
            { tag: "turned off", enabled: false, active: false, open: "", id: "a", self: false, notify: false },
            { tag: "own message from another device", enabled: true, active: false, open: "", id: "a", self: true, notify: false }
        ]
    }

    function test_shouldNotify(row) {
        compare(Rules.shouldNotify(row.enabled, row.active, row.open, row.id, row.self), row.notify)
    }

    function test_trayToolTip() {
        compare(Rules.trayToolTip("Brimlo", 0, "%1 unread"), "Brimlo")
        compare(Rules.trayToolTip("Brimlo", 12, "%1 unread"), "Brimlo - 12 unread")
    }
}
