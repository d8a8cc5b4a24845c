import QtQuick 2.15
import "../logic/ChatLogic.js" as Logic
import "../logic/MessagePreview.js" as Preview
import "../logic/NotificationRules.js" as Rules
import "../logic/Messages.js" as Messages
import "../logic/Drafts.js" as Drafts
import "../logic/UnreadLogic.js" as Unread

// Conversations: the list with previews and unread counts, one message model per conversation, drafts,
// receiving, sending texts and shakes, the archive on the OA server.
QtObject {
    id: chats

    property var backend
    property var account
    property var im
    property var contacts
    property var groups
    property var transfers
    // Archive posts and read markers (ArchivePosts).
    property var posts

    // cid, kind ("user" | "group"), name, preview, previewType, time, unread; newest first. The preview is
    // the last message's content, put into words by MessagePreview.text when shown.
    property ListModel model: ListModel {}
    // cid -> row
    property var rows: ({})
    // conversation id -> MessageList
    property var lists: ({})
    property string openConversation: ""
    property string openKind: "user"
    property string openName: ""
    // conversation id -> unsent text
    property var drafts: ({})
    property int unreadTotal: 0
    // What is unread, by message uuid, whichever road a message came by.
    property var unread: Unread.create()
    // A received shake raises and shakes the window: at most once in this time, however many arrive.
    property int shakePauseMs: 5000
    property real lastShakeAt: -shakePauseMs

    signal messageAdded(string conversation, var message)
    // A message that has just arrived from someone else (not from the archive).
    signal messageReceived(string conversation, string kind, string title, var message)
    signal messageChanged(string conversation, string uuid)
    signal shakeRequested()
    signal notice(string text)

    property Component listComponent: Component { MessageList {} }

    // ---- messages -------------------------------------------------------------------------------------

    // The model of a conversation's messages, made on first use.
    function listOf(id) {
        var list = lists[id]
        if (!list) {
            list = listComponent.createObject(chats, { "conversation": id })
            lists[id] = list
        }
        return list
    }

    function messagesOf(id) {
        return lists[id] ? lists[id].all() : []
    }

    function findMessage(id, uuid) {
        return lists[id] ? lists[id].find(uuid) : null
    }

    // A message sent or received just now: below every message shown (archive pages go in by time).
    function addMessage(id, message) {
        if (!listOf(id).append(message))
            return false
        messageAdded(id, message)
        return true
    }

    function updateMessage(id, uuid, changes) {
        if (!lists[id] || !lists[id].update(uuid, changes))
            return
        messageChanged(id, uuid)
    }

    // ---- the conversation list --------------------------------------------------------------------------

    function displayName(item) {
        var name = item.kind === "user" ? (contacts.nameOf(item.id) || item.name) : (groups.nameOf(item.id) || item.name)
        return name || item.id
    }

    function rowOf(id) {
        var row = rows[id]
        return row === undefined ? -1 : row
    }

    function entryAt(row) {
        var item = model.get(row)
        return Logic.entry(item.cid, item.kind, item.name, item.preview, item.time, item.unread, item.previewType)
    }

    function reindex(from, to) {
        for (var i = Math.min(from, to); i <= Math.max(from, to) && i < model.count; ++i)
            rows[model.get(i).cid] = i
    }

    // Puts one conversation's entry at its place by time.
    function place(item) {
        var row = rowOf(item.id)
        var before = row >= 0 ? model.get(row).unread : 0
        var values = { "cid": item.id, "kind": item.kind, "name": displayName(item), "preview": item.preview,
                       "previewType": item.previewType, "time": item.time, "unread": item.unread }
        if (row < 0) {
            model.append(values)
            row = model.count - 1
            rows[item.id] = row
        } else {
            model.set(row, values)
        }
        var target = row
        while (target > 0 && model.get(target - 1).time < item.time)
            --target
        while (target < model.count - 1 && model.get(target + 1).time > item.time)
            ++target
        if (target !== row) {
            model.move(row, target, 1)
            reindex(row, target)
        }
        setUnreadTotal(unreadTotal + item.unread - before)
    }

    // After a message arrived or was sent; its unread count was noted before.
    function noteMessage(item) {
        var row = rowOf(item.id)
        var merged = Logic.withMessage(row >= 0 ? [entryAt(row)] : [], item, false, openConversation)[0]
        merged.unread = Unread.count(unread, item.id)
        place(merged)
    }

    // A message from someone else arrived over IM: unread unless its conversation is open, where it is
    // read and the server is told so.
    function noteIncoming(id, uuid) {
        unread = Unread.received(unread, id, uuid, openConversation)
        if (id === openConversation && uuid.length > 0)
            postReadMarker(id, uuid)
    }

    function postReadMarker(id, uuid) {
        if (account.sessionId.length > 0)
            posts.send(account.oaUrl("/messages/read", Unread.readMarker(id, uuid)))
    }

    // Brings the list to these entries in place: rows that stay are changed or moved, not made again, so
    // the view keeps its position and its delegates.
    function rebuild(items) {
        var index = {}
        // Rows already in the model: only those are looked for, so a list of thousands of new entries is
        // inserted without a search through the model for each.
        var present = {}
        for (var r = 0; r < model.count; ++r)
            present[model.get(r).cid] = true
        for (var i = 0; i < items.length; ++i) {
            var item = items[i]
            var values = { "cid": item.id, "kind": item.kind, "name": displayName(item), "preview": item.preview,
                           "previewType": item.previewType, "time": item.time, "unread": item.unread }
            var at = present[item.id] === true ? i : model.count
            while (at < model.count && model.get(at).cid !== item.id)
                ++at
            if (at === model.count)
                model.insert(i, values)
            else {
                if (at !== i)
                    model.move(at, i, 1)
                setChanged(i, values)
            }
            index[item.id] = i
        }
        if (model.count > items.length)
            model.remove(items.length, model.count - items.length)
        rows = index
        setUnreadTotal(Logic.totalUnread(items))
    }

    function setChanged(row, values) {
        var current = model.get(row)
        for (var key in values) {
            if (current[key] !== values[key])
                model.setProperty(row, key, values[key])
        }
    }

    function entries() {
        var result = []
        for (var i = 0; i < model.count; ++i)
            result.push(entryAt(i))
        return result
    }

    // Names may become known after the entries (contacts, groups).
    function refreshNames() {
        for (var i = 0; i < model.count; ++i)
            model.setProperty(i, "name", displayName(entryAt(i)))
    }

    function setUnreadTotal(total) {
        unreadTotal = total
        var tray = backend.trayIconUpdate
        if (!tray)
            return
        tray.updateTrayIconTips(Rules.trayToolTip("Brimlo", total, qsTr("%1条未读消息")))
        tray.updateTrayIcon(total > 0 ? ":/resource/images/main/common/mainpanel.png" : ":/resource/logo.ico")
    }

    // The session the list was last asked with, and whether that was the repetition after a renewal.
    property string listSentWith: ""
    property bool listRepeated: false

    function refresh(repeated) {
        if (!backend.conversations || account.sessionId.length === 0)
            return
        listSentWith = account.sessionId
        listRepeated = repeated === true
        backend.conversations.getConversationList(listSentWith, account.oaUrl("/conversations"))
    }

    property Timer refreshTimer: Timer {
        interval: 60000
        repeat: true
        running: chats.account && chats.account.state === "in"
        onTriggered: chats.refresh()
    }

    function decodeHex(hex) {
        if (backend.archiveFetch)
            return String(backend.archiveFetch.strHexToText(String(hex || "")))
        return ""
    }

    function onConversationListReply(text) {
        if (!account.acceptReply(listSentWith, text, listRepeated ? null : function () { chats.refresh(true) }))
            return
        var reply = account.parseJson(text)
        if (!reply || !Array.isArray(reply.conversations))
            return
        var server = []
        var counts = []
        for (var i = 0; i < reply.conversations.length; ++i) {
            var item = reply.conversations[i]
            var kind = item.kind === "group" ? "group" : "user"
            var type = Logic.typeNames.indexOf(String(item.last_type))
            var data = decodeHex(item.last_data)
            if (type === Logic.TYPE_FILE || type === Logic.TYPE_IMG || type === Logic.TYPE_VOICE)
                data = account.parseJson(data) || {}
            server.push(Logic.entry(item.id, kind, String(item.name || ""), Preview.content(type, data),
                                    Number(item.last_time) || 0, 0, type))
            counts.push({ "id": String(item.id), "count": item.unread, "uuids": item.unread_uuids })
            if (kind === "group" && !groups.has(String(item.id))) {
                var members = Array.isArray(item.members) ? item.members.map(String) : []
                groups.remember(String(item.id), String(item.name || ""), members)
            }
        }
        unread = Unread.listedAll(unread, counts, openConversation)
        rebuild(Unread.applyCounts(Logic.mergeConversations(entries(), server, openConversation), unread))
        groups.rejoin()
    }

    function openChat(id, kind, name) {
        id = String(id)
        openConversation = id
        openKind = kind
        openName = name || ""
        unread = Unread.opened(unread, id)
        postReadMarker(id, "")
        var row = rowOf(id)
        if (row < 0) {
            place(Logic.entry(id, kind, name, "", 0, 0))
        } else if (model.get(row).unread > 0) {
            setUnreadTotal(unreadTotal - model.get(row).unread)
            model.setProperty(row, "unread", 0)
        }
        listOf(id)
        loadHistory(id, kind)
    }

    function closeChat() {
        openConversation = ""
    }

    function draftOf(id) {
        return Drafts.draftOf(drafts, id)
    }

    function keepDraft(id, text) {
        drafts = Drafts.keep(drafts, id, text)
    }

    // ---- history ----------------------------------------------------------------------------------------

    property RequestQueue history: RequestQueue {}
    // How many messages one archive request asks for; the opened conversation shows the newest page, older
    // pages come as the user scrolls up.
    property int historyPageSize: 50
    // conversation id -> { oldest: uuid of the oldest archive message received, done: its start is here }
    property var archivePages: ({})
    // The conversation whose older page is on its way ("" when none).
    property string loadingOlder: ""
    // A page of older messages went in above the rows of a conversation.
    signal olderPageAdded(string conversation, int count)

    function loadHistory(id, kind) {
        requestPage(id, kind, "")
    }

    // Asks the archive for the page before the oldest message it has sent; false when none is needed
    // (the start of the history is shown, a page is on its way, or the first page has not come yet).
    function loadOlder(id) {
        var page = archivePages[id]
        if (!page || page.done || page.oldest.length === 0 || loadingOlder.length > 0)
            return false
        loadingOlder = id
        requestPage(id, kindOf(id), page.oldest)
        return true
    }

    function historyComplete(id) {
        return !!archivePages[id] && archivePages[id].done
    }

    // repeated: the repetition after a renewed session, which is not repeated again.
    function requestPage(id, kind, before, repeated) {
        if (account.sessionId.length === 0) {
            loadingOlder = ""
            return
        }
        var generation = account.generation
        var sentWith = ""
        var query = { "with": id, "kind": kind, "limit": historyPageSize }
        if (before.length > 0)
            query.before = before
        var url = account.oaUrl("/messages", query)
        history.push({
            "start": function () {
                if (!backend.archiveFetch || account.generation !== generation) {
                    if (before.length > 0)
                        loadingOlder = ""
                    return false
                }
                sentWith = account.sessionId
                backend.archiveFetch.getMsgServer(sentWith, url)
                return true
            },
            "done": function (text) {
                if (account.generation !== generation || text === null) {
                    if (before.length > 0)
                        loadingOlder = ""
                    return
                }
                var again = repeated ? null : function () { chats.requestPage(id, kind, before, true) }
                var endPaging = function () {
                    if (before.length > 0)
                        loadingOlder = ""
                }
                if (!account.acceptReply(sentWith, text, again, endPaging))
                    return
                endPaging()
                var reply = account.parseJson(text)
                var added = addHistory(id, reply)
                if (added >= 0)
                    notePage(id, reply.messages, before)
                if (before.length > 0 && added > 0)
                    olderPageAdded(id, added)
                // Nothing new to show above: the view has not moved, so the next page is asked at once.
                else if (before.length > 0 && added === 0)
                    loadOlder(id)
            }
        })
    }

    // Where paging goes on after a page of records (oldest first) asked for before the message `before`.
    function notePage(id, records, before) {
        var page = archivePages[id] || { "oldest": "", "done": false }
        var oldest = ""
        for (var i = 0; i < records.length && oldest.length === 0; ++i)
            oldest = String(records[i].uuid || "")
        // The newest page, asked again on opening, leaves the paging where it was.
        if (before.length > 0 || page.oldest.length === 0)
            page.oldest = oldest
        // A short page, a page without uuids or one that reaches no further back (an archive that does not
        // page) ends the history; a page of messages this client does not show does not.
        page.done = records.length < historyPageSize || oldest.length === 0 || (before.length > 0 && oldest === before)
        archivePages[id] = page
    }

    // Adds an archive reply's messages; returns how many were new, or -1 for a reply that holds no page.
    function addHistory(id, reply) {
        if (!reply || !Array.isArray(reply.messages))
            return -1
        // Messages of the open conversation are read; the page is marked in one step.
        var shown = []
        var page = []
        for (var i = 0; i < reply.messages.length; ++i) {
            var item = reply.messages[i]
            var type = Logic.typeNames.indexOf(String(item.type))
            if (type < 0)
                continue
            var data = decodeHex(item.data)
            if (type === Logic.TYPE_FILE || type === Logic.TYPE_IMG || type === Logic.TYPE_VOICE) {
                data = account.parseJson(data)
                if (!data || !Logic.isHttpUrl(data.file_url))
                    continue
                data.payload_name = data.file_name === undefined || data.file_name === null ? "" : String(data.file_name)
                data.file_name = Logic.safeFileName(data.file_name)
            }
            var parsed = { "type": type, "data": data, "sendTime": Number(item.send_time) || 0,
                           "uuid": String(item.uuid || "") }
            var mine = String(item.from) === account.me.uid
            var message = Messages.make(parsed, mine, mine ? account.me.name : String(item.fromName || ""), String(item.from))
            message.delivered = mine
            if (!mine && id === openConversation)
                shown.push(message.uuid)
            page.push(message)
        }
        var added = listOf(id).addPage(page)
        for (var j = 0; j < added.length; ++j) {
            messageAdded(id, added[j])
            transfers.received(id, added[j])
        }
        if (shown.length > 0)
            unread = Unread.seenAll(unread, id, shown)
        return added.length
    }

    // ---- receiving --------------------------------------------------------------------------------------

    function jidOf(uid) {
        return Logic.accountName(account.me.oid, uid) + "@" + im.server.domain
    }

    function onSingleMessage(body, gid) {
        var uid = String(gid)
        var parsed = Logic.parseIncoming(body)
        if (parsed.kind === "receipt") {
            updateMessage(uid, parsed.uuid, { "delivered": true })
            return
        }
        if (parsed.kind !== "message")
            return
        var name = contacts.nameOf(uid) || parsed.name
        var message = Messages.make(parsed, false, name, uid)
        if (!addMessage(uid, message))
            return
        if (backend.single && parsed.uuid.length > 0)
            backend.single._slot_Msgcallbcak(jidOf(uid), parsed.uuid)
        noteIncoming(uid, parsed.uuid)
        noteMessage(Logic.entry(uid, "user", name, Preview.content(parsed.type, parsed.data), parsed.sendTime, 0,
                                parsed.type))
        messageReceived(uid, "user", name, message)
        if (parsed.type === Logic.TYPE_SHAKING && Date.now() - lastShakeAt >= shakePauseMs) {
            lastShakeAt = Date.now()
            shakeRequested()
        }
        transfers.received(uid, message)
    }

    function onGroupMessage(first, second) {
        var signal = Logic.parseGroupSignal(first, second)
        var parsed = Logic.parseIncoming(signal.body)
        if (parsed.kind !== "message" || signal.room.length === 0)
            return
        var room = signal.room
        var senderUid = Logic.uidOfAccount(signal.sender)
        var mine = senderUid === account.me.uid
        if (mine && lists[room] && lists[room].has(parsed.uuid)) {
            updateMessage(room, parsed.uuid, { "delivered": true })
            return
        }
        groups.noteName(room, parsed.groupname)
        var message = Messages.make(parsed, mine, mine ? account.me.name : (contacts.nameOf(senderUid) || parsed.name), senderUid)
        message.delivered = true
        if (!addMessage(room, message))
            return
        if (!mine)
            noteIncoming(room, parsed.uuid)
        noteMessage(Logic.entry(room, "group", groups.nameOf(room), Preview.content(parsed.type, parsed.data),
                                parsed.sendTime, 0, parsed.type))
        if (!mine)
            messageReceived(room, "group", groups.nameOf(room), message)
        transfers.received(room, message)
    }

    // ---- sending ----------------------------------------------------------------------------------------

    function newUuid() {
        if (backend.upload)
            return String(backend.upload.strGetUuid())
        return Date.now().toString(16) + "-" + Math.floor(Math.random() * 1e9).toString(16)
    }

    function now() {
        return Math.floor(Date.now() / 1000)
    }

    function kindOf(id) {
        return groups.has(id) ? "group" : "user"
    }

    // Sends a payload; data is the text (types 0, 4, 5) or the raw JSON value (types 1, 2, 3).
    // sendTime: the time the archive keeps for the message; now when not given.
    // Returns false when it did not go out; a message the IM connection did not take is marked "failed"
    // (and not archived), so that it can be sent again.
    function sendPayload(id, msgType, data, uuid, sendTime) {
        var rawData = msgType === Logic.TYPE_FILE || msgType === Logic.TYPE_IMG || msgType === Logic.TYPE_VOICE
        var inserted = rawData ? data : Logic.jsonEscape(data)
        var me = account.me
        // The back end says so before its send returns.
        sendRefused = false
        if (groups.has(id)) {
            if (!backend.rooms)
                return false
            backend.rooms.sendGroudRoomMsg(msgType, inserted, id, Logic.jsonEscape(me.name),
                                           Logic.jsonEscape(groups.nameOf(id)), Logic.jsonEscape(uuid))
        } else {
            if (!backend.single)
                return false
            backend.single.sendMsg(msgType, inserted, jidOf(id), Logic.jsonEscape(uuid), false, Logic.jsonEscape(me.name))
        }
        if (sendRefused) {
            sendRefused = false
            updateMessage(id, uuid, { "status": "failed" })
            return false
        }
        archive(id, msgType, data, uuid, undefined, sendTime)
        return true
    }

    // The back end could not hand the message being sent to the IM connection.
    property bool sendRefused: false

    // An own text that did not go out goes again, as the same message.
    function resendText(id, uuid) {
        var message = findMessage(id, uuid)
        if (!Messages.canResend(message) || message.type !== Logic.TYPE_TEXT)
            return false
        if (!im.connected) {
            notice(qsTr("即时通讯未连接，消息未发送"))
            return false
        }
        updateMessage(id, uuid, { "status": "" })
        return sendPayload(id, Logic.TYPE_TEXT, message.text, uuid)
    }

    function archive(id, msgType, data, uuid, removed, sendTime) {
        if (!backend.archivePost || account.sessionId.length === 0)
            return
        var group = groups.has(id)
        var params = { "to": id, "kind": group ? "group" : "user", "type": Logic.typeNames[msgType],
                       "data": Logic.hexFromText(data), "uuid": uuid, "time": sendTime || now() }
        if (group) {
            params.groupname = groups.nameOf(id)
            params.members = Logic.memberList(groups.membersOf(id).concat([account.me.uid]))
            if (removed)
                params.removed = removed
        }
        posts.send(account.oaUrl("/messages/post", params))
    }

    // The own message shown at once; data as for sendPayload.
    function echo(id, msgType, data, uuid) {
        var me = account.me
        var parsed = { "type": msgType, "data": data, "sendTime": now(), "uuid": uuid }
        var message = Messages.make(parsed, true, me.name, me.uid)
        addMessage(id, message)
        noteMessage(Logic.entry(id, kindOf(id), "", Preview.content(msgType, data), parsed.sendTime, 0, msgType))
        return message
    }

    function canSend(id) {
        return groups.has(id) ? !!backend.rooms : !!backend.single
    }

    function sendText(id, text) {
        if (String(text).trim().length === 0)
            return false
        if (!canSend(id)) {
            notice(qsTr("聊天功能不可用"))
            return false
        }
        if (!im.connected) {
            notice(qsTr("即时通讯未连接，消息未发送"))
            return false
        }
        var uuid = newUuid()
        echo(id, Logic.TYPE_TEXT, String(text), uuid)
        // One the connection did not take stays in the conversation as not sent, with a way to send it again.
        sendPayload(id, Logic.TYPE_TEXT, String(text), uuid)
        keepDraft(id, "")
        return true
    }

    function sendShake(id) {
        if (!im.connected || groups.has(id) || !canSend(id))
            return
        var uuid = newUuid()
        echo(id, Logic.TYPE_SHAKING, "shake", uuid)
        sendPayload(id, Logic.TYPE_SHAKING, "shake", uuid)
    }

    function clear() {
        history.dropPending()
        openConversation = ""
        archivePages = ({})
        loadingOlder = ""
        drafts = ({})
        unread = Unread.create()
        for (var id in lists)
            lists[id].destroy()
        lists = ({})
        rebuild([])
    }

    property Connections singleEvents: Connections {
        target: chats.backend ? chats.backend.single : null
        ignoreUnknownSignals: true
        function onGetSingleMsg(body, gid) { chats.onSingleMessage(body, gid) }
        function onSendMsgFailed(uuid, jid) { chats.sendRefused = true }
    }
    property Connections roomEvents: Connections {
        target: chats.backend ? chats.backend.rooms : null
        ignoreUnknownSignals: true
        function on_sig_appendGroudMsg(first, second) { chats.onGroupMessage(first, second) }
        function onSendGroudRoomMsgFailed(uuid, jid) { chats.sendRefused = true }
    }
    property Connections archiveReplies: Connections {
        target: chats.backend ? chats.backend.archiveFetch : null
        ignoreUnknownSignals: true
        function onSigReplyMessage(text) { chats.history.finish(String(text)) }
    }
    // The tray's tooltip is words of the client's language.
    property Connections languageEvents: Connections {
        target: chats.backend ? chats.backend.lang : null
        ignoreUnknownSignals: true
        function onLanguageChanged() { chats.setUnreadTotal(chats.unreadTotal) }
    }
    property Connections listReplies: Connections {
        target: chats.backend ? chats.backend.conversations : null
        ignoreUnknownSignals: true
        function onSigReplyMessage(text) { chats.onConversationListReply(String(text)) }
    }
}
