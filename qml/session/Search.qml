import QtQuick 2.15
import "../logic/NameSearch.js" as NameSearch

// The list search: conversations, contacts and groups whose name, or its pinyin initials, match the query.
QtObject {
    id: search

    property var backend
    property var chats
    property var contacts
    property var groups
    property string query: ""
    // Enough to choose from; typing more narrows it down.
    property int limit: 200
    property ListModel results: ListModel {}

    property var initialsCache: ({})

    function initialsOf(name) {
        var cached = initialsCache[name]
        if (cached === undefined) {
            cached = backend && backend.fileIo ? String(backend.fileIo.pinyinInitials(name)) : ""
            initialsCache[name] = cached
        }
        return cached
    }

    // Conversations, then contacts, then groups, each once; the best matches first.
    function update() {
        var entries = []
        var seen = {}
        function add(id, kind, name) {
            if (seen[kind + id])
                return
            seen[kind + id] = true
            entries.push({ "cid": String(id), "kind": kind, "name": String(name) })
        }
        if (query.trim().length > 0) {
            var i
            for (i = 0; i < chats.model.count; ++i) {
                var entry = chats.model.get(i)
                add(entry.cid, entry.kind, entry.name)
            }
            for (i = 0; i < contacts.model.count; ++i) {
                var contact = contacts.model.get(i)
                add(contact.uid, "user", contact.name)
            }
            var rooms = groups.list
            for (i = 0; i < rooms.length; ++i)
                add(rooms[i].room, "group", rooms[i].name)
        }
        var found = NameSearch.ranked(entries, query, initialsOf, limit)
        results.clear()
        for (var j = 0; j < found.length; ++j)
            results.append(found[j])
    }

    onQueryChanged: update()

    function clear() {
        query = ""
        initialsCache = {}
        results.clear()
    }
}
