import QtQuick 2.15
import "../logic/ChatLogic.js" as Logic
import "../logic/Messages.js" as Messages

// Group rooms: the rooms this user is in (kept in the settings per account), creating them, joining
// them again after every login, adding and removing members with the notices sent into the room.
QtObject {
    id: groups

    property var backend
    property var account
    property var im
    property var chats

    // room address -> {name, members: [uid]}
    property var rooms: ({})
    // The rooms for the views: [{room, name}], sorted by name.
    property var list: []
    // room address -> {uid: {present, affiliation}}: who the room has reported, this client included.
    property var occupants: ({})
    // The notice of a room being made, until the back end names the room.
    property var pendingCreation: null

    signal notice(string text)
    // A room this user asked for is made: the page opens it.
    signal created(string room, string name)

    function has(room) {
        return rooms[room] !== undefined
    }

    function nameOf(room) {
        return rooms[room] ? rooms[room].name : ""
    }

    function membersOf(room) {
        return rooms[room] ? rooms[room].members : []
    }

    function load() {
        rooms = account.parseJson(backend.readSetting("groups", account.me.account)) || {}
        updateList()
    }

    function updateList() {
        var result = []
        for (var room in rooms)
            result.push({ "room": room, "name": rooms[room].name })
        result.sort(function (a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0 })
        list = result
    }

    function remember(room, name, members) {
        var updated = rooms
        updated[room] = { "name": name || room.split("@")[0], "members": members || [] }
        rooms = updated
        backend.writeSetting("groups", account.me.account, JSON.stringify(rooms))
        updateList()
    }

    // A room's name as its messages carry it.
    function noteName(room, name) {
        if (!has(room))
            remember(room, name, [])
        else if (name.length > 0 && rooms[room].name !== name)
            remember(room, name, rooms[room].members)
    }

    function rejoin() {
        if (!im.connected || !backend.rooms)
            return
        for (var room in rooms)
            backend.rooms._bAddGroudRoom(room, Logic.jsonEscape(account.me.name))
    }

    function create(name, memberIds, memberNames) {
        if (!backend.rooms || !im.connected) {
            notice(qsTr("即时通讯未连接，无法创建群"))
            return
        }
        var title = String(name).trim()
        if (title.length === 0 || memberIds.length === 0)
            return
        var uuid = chats.newUuid()
        var names = memberNames.join("、")
        pendingCreation = { "uuid": uuid, "names": names }
        backend.rooms.CreateGroupRoom(Logic.jsonEscape(title), Logic.memberList(memberIds), Logic.jsonEscape(names),
                                      Logic.jsonEscape(account.me.name), Logic.jsonEscape(uuid))
    }

    // The room is made; the back end sends the notice into it next, under the uuid given.
    function onCreated(memberIds, room, escapedName, createdAt) {
        var members = String(memberIds).split(",").filter(function (x) { return x.length > 0 })
        var name = Logic.jsonUnescape(escapedName)
        remember(room, name, members)
        var creation = pendingCreation
        pendingCreation = null
        chats.noteMessage(Logic.entry(room, "group", name, "", Number(createdAt), 0))
        if (creation) {
            announce(room, Messages.addedNotice(account.me.name, creation.names), creation.uuid, "")
            created(room, name)
        }
    }

    // A notice the back end sends into the room: shown at once and archived as it is sent.
    function announce(room, text, uuid, removed) {
        chats.echo(room, Logic.TYPE_GROUPGENERAL, text, uuid)
        chats.archive(room, Logic.TYPE_GROUPGENERAL, text, uuid, removed)
    }

    function changeMembers(room, ids, names, add) {
        if (!backend.rooms || !has(room))
            return
        var list = String(ids)
        var uuid = chats.newUuid()
        var me = account.me
        if (add)
            backend.rooms._vAddGroudUser(list, Logic.jsonEscape(names), room, Logic.jsonEscape(nameOf(room)),
                                         Logic.jsonEscape(me.name), Logic.jsonEscape(uuid))
        else
            backend.rooms._vDelGroudUser(list, Logic.jsonEscape(names), room, Logic.jsonEscape(nameOf(room)),
                                         Logic.jsonEscape(me.name), Logic.jsonEscape(uuid))
        var members = membersOf(room).slice()
        list.split(",").forEach(function (uid) {
            if (uid.length === 0)
                return
            var at = members.indexOf(uid)
            if (add && at < 0)
                members.push(uid)
            if (!add && at >= 0)
                members.splice(at, 1)
        })
        remember(room, nameOf(room), members)
        announce(room, add ? Messages.addedNotice(me.name, names) : Messages.removedNotice(me.name, names), uuid,
                 add ? "" : list)
    }

    function noteOccupant(room, nick, present, affiliation, self) {
        var uid = Logic.uidOfAccount(nick)
        if (uid.length === 0)
            return
        var all = occupants
        var ofRoom = all[room] || {}
        ofRoom[uid] = { "present": !!present, "affiliation": String(affiliation), "self": !!self }
        all[room] = ofRoom
        occupants = all
    }

    // The members to show: the room's own list and whoever the room reported, each once, by uid, with
    // whether they are in the room now: [{uid, present, affiliation, self}].
    function memberRows(room) {
        var rows = []
        var seen = {}
        var ofRoom = occupants[room] || {}
        var listed = membersOf(room).map(String).concat(Object.keys(ofRoom))
        for (var i = 0; i < listed.length; ++i) {
            var uid = listed[i]
            if (seen[uid])
                continue
            seen[uid] = true
            var known = ofRoom[uid]
            rows.push({ "uid": uid, "present": known ? known.present : false,
                        "affiliation": known ? known.affiliation : "member",
                        "self": known ? known.self : uid === account.me.uid })
        }
        return rows
    }

    // "owner", "admin", "member" or "none" for this client in the room; "" before the room said.
    function ownAffiliation(room) {
        var own = (occupants[room] || {})[account.me.uid]
        return own ? own.affiliation : ""
    }

    function clear() {
        occupants = ({})
        rooms = ({})
        list = []
        pendingCreation = null
    }

    property Connections roomEvents: Connections {
        target: groups.backend ? groups.backend.rooms : null
        ignoreUnknownSignals: true
        function on_sig_cteatGroudObj(memberIds, room, name, createdAt) { groups.onCreated(memberIds, room, name, createdAt) }
        function onRoomOccupantChanged(room, nick, present, affiliation, self) {
            groups.noteOccupant(String(room), String(nick), present, String(affiliation), self)
        }
    }
}
