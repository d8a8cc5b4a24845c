import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// What the list search found: conversations, contacts and groups; Enter or a click opens one.
ListView {
    id: results
    objectName: "searchResults"
    property var search
    property var presence
    signal openRequested(string cid, string kind, string name)

    clip: true
    model: search.results
    keyNavigationEnabled: true
    Accessible.name: qsTr("搜索结果")

    function openRow(row) {
        var entry = search.results.get(row)
        openRequested(entry.cid, entry.kind, entry.name)
    }

    Keys.onReturnPressed: if (currentIndex >= 0) openRow(currentIndex)
    Keys.onEnterPressed: if (currentIndex >= 0) openRow(currentIndex)

    delegate: ItemDelegate {
        width: ListView.view.width
        highlighted: ListView.isCurrentItem && results.activeFocus
        onClicked: results.openRow(index)
        Accessible.name: model.name
        contentItem: RowLayout {
            spacing: Theme.gap
            Avatar {
                name: model.name
                group: model.kind === "group"
                presence: !group && results.presence && results.presence.revision >= 0
                          ? results.presence.statusOf(model.cid) : ""
            }
            Label {
                Layout.fillWidth: true
                text: model.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }
    }

    Label {
        anchors.centerIn: parent
        visible: results.count === 0
        text: qsTr("没有找到")
        textFormat: Text.PlainText
        color: Theme.muted
    }
}
