import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// What the list search found: conversations, contacts and groups; Enter or a click opens one.
KeyboardList {
    id: results
    objectName: "searchResults"
    property var search
    property var presence
    signal openRequested(string cid, string kind, string name)
    // Esc: the search is over.
    signal dismissed()

    clip: true
    model: search.results
    Accessible.name: qsTr("搜索结果")
    onRowActivated: openRow(row)
    Keys.onEscapePressed: dismissed()

    function openRow(row) {
        var entry = search.results.get(row)
        openRequested(entry.cid, entry.kind, entry.name)
    }

    delegate: ItemDelegate {
        width: ListView.view.width
        focusPolicy: Qt.NoFocus
        onClicked: results.openRow(index)
        // The roles read undefined for a moment while the results are cleared under a row.
        Accessible.name: model.name || ""
        Component.onCompleted: if (model.kind !== "group" && results.presence) results.presence.watch(model.cid)
        contentItem: RowLayout {
            spacing: Theme.gap
            Avatar {
                name: model.name || ""
                group: model.kind === "group"
                presence: !group && results.presence && results.presence.revision >= 0
                          ? results.presence.statusOf(model.cid) : ""
            }
            Label {
                Layout.fillWidth: true
                text: model.name || ""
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
