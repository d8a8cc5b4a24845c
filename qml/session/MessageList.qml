import QtQuick 2.15
import "../logic/Messages.js" as Messages

// The messages of one conversation in time order; the views bind to it, rows are found by uuid.
ListModel {
    id: list

    property string conversation: ""
    // uuid -> row
    property var rows: ({})

    function rowOf(uuid) {
        var row = rows[uuid]
        return row === undefined ? -1 : row
    }

    function has(uuid) {
        return rowOf(uuid) >= 0
    }

    // A live row, or null.
    function at(uuid) {
        var row = rowOf(uuid)
        return row >= 0 ? get(row) : null
    }

    function find(uuid) {
        var row = rowOf(uuid)
        return row >= 0 ? Messages.copy(get(row)) : null
    }

    // Adds a record at its place by time; false when one with its uuid is there already.
    function add(message) {
        if (message.uuid.length > 0 && has(message.uuid))
            return false
        var row = count
        while (row > 0 && message.time > 0 && get(row - 1).time > message.time)
            --row
        insert(row, message)
        for (var i = row; i < count; ++i) {
            var uuid = get(i).uuid
            if (uuid.length > 0)
                rows[uuid] = i
        }
        return true
    }

    function update(uuid, values) {
        var row = rowOf(uuid)
        if (row < 0)
            return false
        var typed = Messages.changes(values)
        for (var key in typed)
            setProperty(row, key, typed[key])
        return true
    }

    function all() {
        var result = []
        for (var i = 0; i < count; ++i)
            result.push(Messages.copy(get(i)))
        return result
    }
}
