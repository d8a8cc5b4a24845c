import QtQuick 2.15

// The list search as it was before the name index: every typed letter gathers the lists and ranks each
// name in JavaScript by its text and its pinyin initials (fileIo.pinyinInitials, kept per name).
QtObject {
    id: search

    property var fileIo
    property var chats
    property var contacts
    property var groups
    property string query: ""
    property int limit: 200
    property ListModel results: ListModel {}
    property var initialsCache: ({})

    function normalised(value) {
        return (value === undefined || value === null ? "" : String(value)).toLowerCase().replace(/\s+/g, "")
    }

    function rank(name, initials, query) {
        var wanted = normalised(query)
        if (wanted.length === 0)
            return 0
        var text = normalised(name)
        var letters = /^[a-z0-9]+$/.test(wanted) ? normalised(initials) : ""
        if (text === wanted || letters === wanted)
            return 0
        if (text.indexOf(wanted) === 0 || (letters.length > 0 && letters.indexOf(wanted) === 0))
            return 1
        return text.indexOf(wanted) > 0 ? 2 : -1
    }

    function ranked(entries, query, limit) {
        var found = []
        var good = 0
        for (var i = 0; i < entries.length; ++i) {
            var r = rank(entries[i].name, initialsOf(entries[i].name), query)
            if (r < 0 || (r === 2 && good >= limit))
                continue
            if (r < 2)
                ++good
            found.push({ "entry": entries[i], "rank": r, "length": normalised(entries[i].name).length, "at": i })
        }
        found.sort(function (x, y) { return x.rank - y.rank || x.length - y.length || x.at - y.at })
        return found.slice(0, limit).map(function (item) { return item.entry })
    }

    function initialsOf(name) {
        var cached = initialsCache[name]
        if (cached === undefined) {
            cached = String(fileIo.pinyinInitials(name))
            initialsCache[name] = cached
        }
        return cached
    }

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
        var found = ranked(entries, query, limit)
        results.clear()
        for (var j = 0; j < found.length; ++j)
            results.append(found[j])
    }

    onQueryChanged: update()
}
