.pragma library
// Searching the messages of a conversation for a text.

// Indexes of the messages whose text holds the query, oldest first; texts is an array of plain texts.
function hits(texts, query) {
    var wanted = (query === undefined || query === null ? "" : String(query)).toLowerCase()
    var result = []
    if (wanted.length === 0)
        return result
    for (var i = 0; i < texts.length; ++i) {
        if (String(texts[i]).toLowerCase().indexOf(wanted) >= 0)
            result.push(i)
    }
    return result
}

// The hit to jump to after the current one, going back in time (previous) or forward, wrapping round.
function nextHit(hitList, current, backwards) {
    if (hitList.length === 0)
        return -1
    var at = hitList.indexOf(current)
    if (at < 0)
        return hitList[hitList.length - 1]
    var step = backwards ? -1 : 1
    return hitList[(at + step + hitList.length) % hitList.length]
}
