import QtQuick 2.15
import "../logic/ChatLogic.js" as Logic

// Contacts' presence (online, away, offline) by user id, and one's own (online, away, invisible).
QtObject {
    id: presence

    property var backend
    property var account
    property var chats
    property var im
    // Bumped on every change, so that bindings that call statusOf() are evaluated again.
    property int revision: 0
    property string own: "online"
    // "supported", "unsupported" (the server cannot hide one's presence) or "unknown" (not asked yet).
    property string invisibleSupport: "unknown"
    property var statuses: ({})

    function accountOf(uid) {
        return Logic.accountName(account.me.oid, uid)
    }

    // "online", "away", "offline"; "" where nothing can be known (no presence service).
    function statusOf(uid) {
        if (!backend || !backend.presence)
            return ""
        var status = statuses[accountOf(uid)]
        return status === undefined ? "offline" : status
    }

    function setOwn(status) {
        if (backend && backend.presence && backend.presence.setOwnPresence(status))
            own = status
    }

    // Asks to see the presence of the people one talks with, and of the contacts on screen.
    function watch(uid) {
        if (backend && backend.presence && /^[0-9]+$/.test(String(uid)))
            backend.presence.watch(accountOf(uid))
    }

    // Without a connection nothing is known of anyone; the server tells again once it is back.
    function forgetContacts() {
        statuses = {}
        ++revision
    }

    // resetOwn: another user may log in next, who starts online; a relogin keeps the chosen presence.
    function clear(resetOwn) {
        if (resetOwn)
            setOwn("online")
        forgetContacts()
    }

    Component.onCompleted: {
        if (backend && backend.presence) {
            own = backend.presence.ownPresence()
            invisibleSupport = backend.presence.invisibleSupport()
        }
    }

    property Connections changes: Connections {
        target: presence.backend ? presence.backend.presence : null
        ignoreUnknownSignals: true
        function onPresenceChanged(strAccount, strStatus) {
            var next = presence.statuses
            if (strStatus === "offline")
                delete next[strAccount]
            else
                next[strAccount] = strStatus
            presence.statuses = next
            ++presence.revision
        }
        function onOwnPresenceChanged(strStatus) {
            presence.own = strStatus
        }
        function onInvisibleSupportChanged(strSupport) {
            presence.invisibleSupport = strSupport
        }
    }

    property Connections connection: Connections {
        target: presence.im
        function onConnectedChanged() {
            if (!presence.im.connected)
                presence.forgetContacts()
        }
    }

    property Connections opened: Connections {
        target: presence.chats
        // watch() leaves rooms out: users are known by their numeric id, rooms by their address.
        function onOpenConversationChanged() {
            presence.watch(presence.chats.openConversation)
        }
    }
}
