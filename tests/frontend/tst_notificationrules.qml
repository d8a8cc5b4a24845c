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

    readonly property var kinds: ({ file: "[File]", img: "[Picture]", voice: "[Voice]", shaking: "[Shake]",
                                    groupgeneral: "[Notice]" })

    function test_preview_data() {
        return [
            { tag: "text flattened", type: 0, text: " a\n\nb\t c ", preview: "a b c" },
            { tag: "markup kept as text", type: 0, text: "<b>x</b>", preview: "<b>x</b>" },
            { tag: "file", type: 1, text: "report.pdf", preview: "[File]" },
            { tag: "picture", type: 2, text: "", preview: "[Picture]" },
            { tag: "voice", type: 3, text: "", preview: "[Voice]" },
            { tag: "shake", type: 4, text: "", preview: "[Shake]" },
            { tag: "notice", type: 5, text: "", preview: "[Notice]" },
            { tag: "unknown", type: 9, text: "x", preview: "" }
        ]
    }

    function test_preview(row) {
        compare(Rules.preview(row.type, row.text, kinds), row.preview)
    }

    function test_trayToolTip() {
        compare(Rules.trayToolTip("Brimlo", 0, "%1 unread"), "Brimlo")
        compare(Rules.trayToolTip("Brimlo", 12, "%1 unread"), "Brimlo - 12 unread")
    }
}
