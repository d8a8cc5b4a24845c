import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/Messages.js" as Messages

TestCase {
    name: "MessageGroups"

    function at(hour, minute, second) {
        return new Date(2026, 11, 21, hour, minute, second || 0).getTime() / 1000
    }
    function message(uid, mine, time, type) {
        return { "senderUid": uid, "mine": mine, "time": time, "type": type === undefined ? 0 : type }
    }

    function test_continuesGroup_data() {
        return [
            { tag: "same sender soon after", previous: message("7", false, at(9, 0)), next: message("7", false, at(9, 4)), joined: true },
            { tag: "own messages in a row", previous: message("1", true, at(9, 0)), next: message("1", true, at(9, 1)), joined: true },
            { tag: "exactly five minutes", previous: message("7", false, at(9, 0)), next: message("7", false, at(9, 5)), joined: true },
            { tag: "more than five minutes", previous: message("7", false, at(9, 0)), next: message("7", false, at(9, 5, 1)), joined: false },
            { tag: "other sender", previous: message("7", false, at(9, 0)), next: message("8", false, at(9, 0)), joined: false },
            { tag: "reply to oneself", previous: message("1", true, at(9, 0)), next: message("7", false, at(9, 0)), joined: false },
            { tag: "across midnight", previous: message("7", false, new Date(2026, 11, 20, 23, 59).getTime() / 1000),
              next: message("7", false, at(0, 1)), joined: false },
            { tag: "after a notice", previous: message("7", false, at(9, 0), 5), next: message("7", false, at(9, 1)), joined: false },
            { tag: "a shake stands alone", previous: message("7", false, at(9, 0)), next: message("7", false, at(9, 1), 4), joined: false },
            { tag: "older time below", previous: message("7", false, at(9, 1)), next: message("7", false, at(9, 0)), joined: false },
            { tag: "first message", previous: null, next: message("7", false, at(9, 0)), joined: false }
        ]
    }

    function test_continuesGroup(row) {
        compare(Messages.continuesGroup(row.previous, row.next), row.joined)
    }
}
