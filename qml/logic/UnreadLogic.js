.pragma library
// Unread counting. A message from someone else reaches the client by several roads: live or offline over
// IM, in the archive when its conversation is opened, and as part of the conversation list's count. It
// counts once, by its uuid, whichever roads bring it. A message shown in the open conversation is read,
// and the server is told (readMarker) so that it stays read after the next login.
//
// The state is a plain value; every function returns a new one:
// { conversations: { id: { unread: [uuid, ...], uncounted: n } }, read: { uuid: true }, readOrder: [uuid] }
// uncounted: messages the server counted without naming them, or that have no uuid.

var READ_LIMIT = 5000

function create() {
    return { "conversations": {}, "read": {}, "readOrder": [] }
}

function conversationOf(state, id) {
    return state.conversations[String(id)] || { "unread": [], "uncounted": 0 }
}

function withConversation(state, id, conversation) {
    var conversations = {}
    for (var key in state.conversations)
        conversations[key] = state.conversations[key]
    conversations[String(id)] = conversation
    return { "conversations": conversations, "read": state.read, "readOrder": state.readOrder }
}

function withRead(state, uuids) {
    var read = {}
    for (var key in state.read)
        read[key] = true
    var order = state.readOrder.slice()
    for (var i = 0; i < uuids.length; ++i) {
        if (uuids[i].length > 0 && !read[uuids[i]]) {
            read[uuids[i]] = true
            order.push(uuids[i])
        }
    }
    while (order.length > READ_LIMIT)
        delete read[order.shift()]
    return { "conversations": state.conversations, "read": read, "readOrder": order }
}

function isRead(state, uuid) {
    return String(uuid || "").length > 0 && state.read[String(uuid)] === true
}

// Everything in conversation id is read (it is open, or was just opened).
function opened(state, id) {
    var conversation = conversationOf(state, id)
    var next = withRead(state, conversation.unread)
    return withConversation(next, id, { "unread": [], "uncounted": 0 })
}

// A message of conversation id shown on screen (the open conversation, or its archive).
function seen(state, id, uuid) {
    return seenAll(state, id, [uuid])
}

// Messages of conversation id shown on screen together (a page of its archive): one new state for all.
function seenAll(state, id, uuids) {
    var keys = {}
    var named = []
    for (var i = 0; i < uuids.length; ++i) {
        var key = String(uuids[i] || "")
        keys[key] = true
        named.push(key)
    }
    var conversation = conversationOf(state, id)
    var unread = conversation.unread.filter(function (u) { return !keys[u] })
    return withConversation(withRead(state, named), id, { "unread": unread, "uncounted": conversation.uncounted })
}

// An incoming message of conversation id from someone else, live or offline over IM. openId: the open
// conversation ("" when none).
function received(state, id, uuid, openId) {
    var key = String(uuid || "")
    if (String(id) === String(openId))
        return seen(state, id, key)
    var conversation = conversationOf(state, id)
    if (isRead(state, key) || (key.length > 0 && conversation.unread.indexOf(key) >= 0))
        return state
    var uncounted = conversation.uncounted
    if (key.length === 0)
        uncounted += 1
    else if (uncounted > 0)
        uncounted -= 1  // most likely one of those the server counted without naming it
    var unread = key.length > 0 ? conversation.unread.concat([key]) : conversation.unread
    return withConversation(state, id, { "unread": unread, "uncounted": uncounted })
}

// One entry of the server's conversation list: count messages unread there, uuids (an array, or
// undefined when the server names none) the ones it names. Messages read here stay read; messages that
// came over IM and the server does not name yet stay unread; the rest of the count is added once.
function listed(state, id, count, uuids, openId) {
    if (String(id) === String(openId))
        return opened(state, id)
    return withConversation(state, id, listedConversation(state, id, count, uuids))
}

// The conversation list names at most this many unread messages of a conversation (its newest), and counts
// at most this many: a longer list or a larger count from the server is cut to them.
var NAMED_LIMIT = 200
var COUNT_LIMIT = 1000000

function listedConversation(state, id, count, uuids) {
    var named = Array.isArray(uuids) ? uuids.slice(-NAMED_LIMIT).map(String) : []
    var conversation = conversationOf(state, id)
    var unread = conversation.unread.slice()
    var known = {}
    for (var k = 0; k < unread.length; ++k)
        known[unread[k]] = true
    var namedRead = 0
    for (var i = 0; i < named.length; ++i) {
        if (isRead(state, named[i])) {
            ++namedRead
        } else if (named[i].length > 0 && !known[named[i]]) {
            known[named[i]] = true
            unread.push(named[i])
        }
    }
    var counted = Math.min(COUNT_LIMIT, Math.max(0, Number(count) || 0))
    var serverUnread = Math.max(0, counted - namedRead)
    return { "unread": unread, "uncounted": Math.max(0, serverUnread - unread.length) }
}

// listed() for every entry of a conversation list ({id, count, uuids}), in one new state: the state is
// copied once, not once per entry.
function listedAll(state, items, openId) {
    var conversations = {}
    for (var key in state.conversations)
        conversations[key] = state.conversations[key]
    var next = { "conversations": conversations, "read": state.read, "readOrder": state.readOrder }
    for (var i = 0; i < items.length; ++i) {
        var id = String(items[i].id)
        if (id === String(openId))
            next = opened(next, id)
        else
            next.conversations[id] = listedConversation(next, id, items[i].count, items[i].uuids)
    }
    return next
}

function count(state, id) {
    var conversation = conversationOf(state, id)
    return conversation.unread.length + conversation.uncounted
}

function total(state) {
    var sum = 0
    for (var id in state.conversations)
        sum += count(state, id)
    return sum
}

// The query of the read marker to post to "/messages/read" (through the message post) after a message of
// the open conversation was seen (uuid given) or a conversation was opened (uuid empty): everything in the
// conversation up to the message, or all of it.
function readMarker(id, uuid) {
    var params = { "with": String(id) }
    if (String(uuid || "").length > 0)
        params.uuid = String(uuid)
    return params
}

// Conversation entries (ChatLogic.entry) with their unread counts taken from the state.
function applyCounts(list, state) {
    var result = []
    for (var i = 0; i < list.length; ++i) {
        var item = list[i]
        var copy = {}
        for (var key in item)
            copy[key] = item[key]
        copy.unread = count(state, item.id)
        result.push(copy)
    }
    return result
}
