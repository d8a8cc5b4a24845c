.pragma library
// Matching a typed query against names: any part of the name, or the start of its pinyin initials.

function normalised(value) {
    return (value === undefined || value === null ? "" : String(value)).toLowerCase().replace(/\s+/g, "")
}

// initials: the name's pinyin initials, lower case ("张三" -> "zs"), made once per name by the back end.
function matches(name, initials, query) {
    var wanted = normalised(query)
    if (wanted.length === 0)
        return true
    if (normalised(name).indexOf(wanted) >= 0)
        return true
    return /^[a-z0-9]+$/.test(wanted) && normalised(initials).indexOf(wanted) === 0
}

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
