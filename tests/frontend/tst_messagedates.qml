import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/MessageDates.js" as Dates

TestCase {
    name: "MessageDates"

    // Local times, as the user's clock reads them.
    function at(year, month, day, hour, minute) {
        return new Date(year, month - 1, day, hour, minute).getTime() / 1000
    }
    readonly property real now: new Date(2026, 11, 21, 10, 30).getTime()

    // A bubble's time and the conversation list's time follow one rule; the list leaves out the hour
    // once there is a date.
    function test_messageTime_data() {
        return [
            { tag: "today", seconds: at(2026, 12, 21, 8, 5), text: "08:05", list: "08:05" },
            { tag: "later today", seconds: at(2026, 12, 21, 23, 59), text: "23:59", list: "23:59" },
            { tag: "yesterday", seconds: at(2026, 12, 20, 23, 59), text: "12-20 23:59", list: "12-20" },
            { tag: "this year", seconds: at(2026, 1, 1, 0, 0), text: "01-01 00:00", list: "01-01" },
            { tag: "last year", seconds: at(2025, 12, 31, 23, 59), text: "2025-12-31 23:59", list: "2025-12-31" },
            { tag: "same day, another year", seconds: at(2025, 12, 21, 10, 30), text: "2025-12-21 10:30",
              list: "2025-12-21" },
            { tag: "no time", seconds: 0, text: "", list: "" }
        ]
    }

    function test_messageTime(row) {
        compare(Dates.messageTime(row.seconds, now), row.text)
        compare(Dates.listTime(row.seconds, now), row.list)
    }

    function test_separator_data() {
        return [
            { tag: "today", seconds: at(2026, 12, 21, 0, 0), kind: "today" },
            { tag: "yesterday", seconds: at(2026, 12, 20, 12, 0), kind: "yesterday" },
            { tag: "earlier this year", seconds: at(2026, 3, 5, 12, 0), kind: "thisYear" },
            { tag: "older", seconds: at(2019, 3, 5, 12, 0), kind: "older" }
        ]
    }

    function test_separator(row) {
        var separator = Dates.separator(row.seconds, now)
        compare(separator.kind, row.kind)
        var date = new Date(row.seconds * 1000)
        compare(separator.year, date.getFullYear())
        compare(separator.month, date.getMonth() + 1)
        compare(separator.day, date.getDate())
    }

    function test_yesterdayAcrossTheYear() {
        compare(Dates.separator(at(2025, 12, 31, 22, 0), new Date(2026, 0, 1, 9, 0).getTime()).kind, "yesterday")
    }

    function test_needsSeparator_data() {
        return [
            { tag: "first message", previous: 0, seconds: at(2026, 12, 21, 9, 0), needed: true },
            { tag: "same day", previous: at(2026, 12, 21, 0, 0), seconds: at(2026, 12, 21, 23, 59), needed: false },
            { tag: "next day", previous: at(2026, 12, 20, 23, 59), seconds: at(2026, 12, 21, 0, 0), needed: true },
            { tag: "same date, other year", previous: at(2025, 12, 21, 9, 0), seconds: at(2026, 12, 21, 9, 0), needed: true },
            { tag: "no time", previous: at(2026, 12, 21, 9, 0), seconds: 0, needed: false }
        ]
    }

    function test_needsSeparator(row) {
        compare(Dates.needsSeparator(row.previous, row.seconds), row.needed)
    }
}
