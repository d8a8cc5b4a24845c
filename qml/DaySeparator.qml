import QtQuick 2.15
import QtQuick.Controls 2.15
import "logic/MessageDates.js" as Dates

// The day above the first message of each day in a conversation: today, yesterday, the date.
Item {
    id: separator
    // The list's section: the day as "yyyy-MM-dd".
    property string day: section
    implicitHeight: label.implicitHeight + Theme.gap * 2

    readonly property var parts: day.split("-")
    readonly property var when: parts.length === 3
        ? Dates.separator(new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]), 12).getTime() / 1000)
        : null

    Label {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.smallFont
        text: !separator.when ? ""
            : separator.when.kind === "today" ? qsTr("今天")
            : separator.when.kind === "yesterday" ? qsTr("昨天")
            : separator.when.kind === "thisYear" ? qsTr("%1月%2日").arg(separator.when.month).arg(separator.when.day)
            : qsTr("%1年%2月%3日").arg(separator.when.year).arg(separator.when.month).arg(separator.when.day)
    }
}
