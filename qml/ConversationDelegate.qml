import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "logic/MessageDates.js" as Dates
import "logic/MessagePreview.js" as Preview

// One row of the conversation list: name, time, the last message and the unread count.
ItemDelegate {
    id: row
    // Presence of a one-to-one conversation's partner by user id; null for none.
    property var presenceOf: null
    Accessible.name: model.unread > 0 ? qsTr("%1，%2条未读").arg(model.name).arg(model.unread) : model.name
    contentItem: RowLayout {
        spacing: Theme.gap
        Avatar {
            name: model.name
            group: model.kind === "group"
            presence: !group && row.presenceOf ? row.presenceOf(model.cid) : ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: model.name
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    text: Dates.listTime(model.time)
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.smallFont
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: Preview.text(model.previewType, model.preview)
                    textFormat: Text.PlainText
                    color: Theme.muted
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.smallFont
                }
                Rectangle {
                    objectName: "unreadBadge"
                    visible: model.unread > 0
                    radius: height / 2
                    color: Theme.danger
                    implicitHeight: unreadLabel.implicitHeight + 4
                    implicitWidth: Math.max(implicitHeight, unreadLabel.implicitWidth + Theme.gap)
                    Label {
                        id: unreadLabel
                        anchors.centerIn: parent
                        text: model.unread > 99 ? "99+" : String(model.unread)
                        color: "white"
                        font.pixelSize: Theme.smallFont
                    }
                }
            }
        }
    }
}
