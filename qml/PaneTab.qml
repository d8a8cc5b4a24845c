import QtQuick 2.15
import QtQuick.Controls 2.15

// A tab on a neutral bar: the chosen one in the accent colour and underlined. A count (unread messages)
// shows as a badge beside the name.
TabButton {
    id: tab
    property int count: 0
    readonly property string countText: count > 99 ? "99+" : String(count)
    leftPadding: Theme.gap / 2
    rightPadding: Theme.gap / 2
    font.bold: checked
    Accessible.name: count > 0 ? qsTr("%1，%2条未读").arg(text).arg(countText) : text

    contentItem: Item {
        implicitWidth: name.implicitWidth + (badge.visible ? badge.width + row.spacing : 0)
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: Theme.gap / 2
            Label {
                id: name
                width: Math.min(implicitWidth, tab.availableWidth - (badge.visible ? badge.width + row.spacing : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: tab.text
                font: tab.font
                // Tabs share the bar: a long name in a narrow window is drawn smaller rather than cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Theme.smallFont
                minimumPointSize: Math.max(6, Theme.smallFont * 0.75)
                color: tab.checked ? Theme.accent : Theme.muted
                elide: Text.ElideRight
            }
            Rectangle {
                id: badge
                visible: tab.count > 0
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(height, badgeText.implicitWidth + Theme.gap)
                height: badgeText.implicitHeight + 2
                radius: height / 2
                color: Theme.danger
                Label {
                    id: badgeText
                    anchors.centerIn: parent
                    text: tab.countText
                    color: "white"
                    font.pixelSize: Theme.smallFont
                    font.bold: true
                }
            }
        }
    }

    background: Rectangle {
        implicitHeight: Math.round(Theme.em * 2.2)
        color: tab.down ? Theme.line : tab.hovered ? Theme.panel : "white"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: tab.checked ? 3 : 1
            color: tab.checked ? Theme.accent : Theme.line
        }
        // Where the keyboard is.
        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            visible: tab.visualFocus
            color: "transparent"
            border.color: Theme.accent
            border.width: 2
            radius: 2
        }
    }
}
