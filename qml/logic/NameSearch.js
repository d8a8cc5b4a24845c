.pragma library
// Matching a typed query against names: any part of the name, or the start of its pinyin initials; the
// whole name before its start before the rest.

function normalised(value) {
    return (value === undefined || value === null ? "" : String(value)).toLowerCase().replace(/\s+/g, "")
}

// How well a name answers the query: 0 the whole name or its initials, 1 their start, 2 another part of the
// name; -1 none. initials: the name's pinyin initials, lower case ("张三" -> "zs"), made once per name by the
// back end; they count only from their start and only for a query of letters and digits.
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

function matches(name, initials, query) {
    return rank(name, initials, query) >= 0
}

// The entries ({ name, ... }) that match, best first: by rank, then the shorter name, then as given; at most
// limit of them. initialsOf(name) gives a name's initials.
function ranked(entries, query, initialsOf, limit) {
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
