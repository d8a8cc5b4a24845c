.pragma library
// Drafts: the unsent text of each conversation's composer, kept while the user looks at another one.

// The drafts once the composer of conversation id holds text; an empty composer keeps no draft.
function keep(drafts, id, text) {
    var result = {}
    for (var key in drafts) {
        if (key !== id)
            result[key] = drafts[key]
    }
    var value = text === undefined || text === null ? "" : String(text)
    if (String(id).length > 0 && value.length > 0)
        result[id] = value
    return result
}

function draftOf(drafts, id) {
    var value = drafts[id]
    return value === undefined ? "" : value
}
