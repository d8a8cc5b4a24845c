import QtQuick 2.15
import NameIndex 1.0

// The list search: conversations, contacts and groups whose name matches the query as typed, in full
// pinyin, initials or a mix of them, or whose login name or user id does (the rules are NameIndex's).
QtObject {
    id: search

    property var chats
    property var contacts
    property var groups
    property string query: ""
    // Enough to choose from; typing more narrows it down.
    property int limit: 200
    property ListModel results: ListModel {}

    // The index takes the lists anew at the first search after they changed.
    property NameIndex index: NameIndex {}
    property bool indexStale: true

    // Conversations, then contacts, then groups, each once; the best matches first.
    function update() {
        results.clear()
        if (query.trim().length === 0)
            return
        if (indexStale) {
            index.gather(chats.model, contacts.model, groups.list)
            indexStale = false
        }
        results.append(index.search(query, limit))
    }

    onQueryChanged: update()

    property Connections contactChanges: Connections {
        target: search.contacts ? search.contacts.model : null
        function onCountChanged() { search.indexStale = true }
        function onDataChanged() { search.indexStale = true }
    }
    property Connections conversationChanges: Connections {
        target: search.chats ? search.chats.model : null
        function onCountChanged() { search.indexStale = true }
        function onDataChanged() { search.indexStale = true }
        function onRowsMoved() { search.indexStale = true }
    }
    property Connections groupChanges: Connections {
        target: search.groups
        function onListChanged() { search.indexStale = true }
    }

    function clear() {
        query = ""
        index.gather(null, null, [])
        indexStale = true
        results.clear()
    }
}
