import QtQuick 2.15
import MessageModel 1.0
import "../logic/Messages.js" as Messages

// The messages of one conversation in time order; the views bind to it, rows are found by uuid.
MessageModel {
    function update(uuid, values) {
        return change(uuid, Messages.changes(values))
    }
}
