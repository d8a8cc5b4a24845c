import QtQuick 2.15

// One user's session, built from one object per feature; the pages bind to these objects.
QtObject {
    id: session

    // Backend {} in the program, a stand-in in tests.
    property QtObject backend
    // The length of a second for the pauses between reconnection attempts (tests shorten it).
    property int secondMs: 1000

    readonly property string version: backend.readSetting("def", "autologinMode")

    property Account account: Account {
        objectName: "account"
        backend: session.backend
        onLoggedIn: session.start()
    }
    property ImConnection im: ImConnection {
        objectName: "im"
        backend: session.backend
        account: session.account
        secondMs: session.secondMs
        onOnline: {
            session.groups.rejoin()
            session.chats.refresh()
        }
    }
    property Contacts contacts: Contacts {
        objectName: "contacts"
        backend: session.backend
        account: session.account
        onChanged: session.chats.refreshNames()
        onNotice: session.notice(text)
    }
    property Conversations chats: Conversations {
        objectName: "chats"
        backend: session.backend
        account: session.account
        im: session.im
        contacts: session.contacts
        groups: session.groups
        transfers: session.transfers
        posts: session.posts
        onShakeRequested: session.shakeRequested()
        onNotice: session.notice(text)
    }
    property ArchivePosts posts: ArchivePosts {
        objectName: "posts"
        backend: session.backend
        account: session.account
        retryMs: session.secondMs * 5
    }
    property Groups groups: Groups {
        objectName: "groups"
        backend: session.backend
        account: session.account
        im: session.im
        chats: session.chats
        onNotice: session.notice(text)
        onListChanged: session.chats.refreshNames()
    }
    property Transfers transfers: Transfers {
        objectName: "transfers"
        backend: session.backend
        account: session.account
        im: session.im
        chats: session.chats
        onNotice: session.notice(text)
    }
    property Presence presence: Presence {
        objectName: "presence"
        backend: session.backend
        account: session.account
        chats: session.chats
        im: session.im
    }
    property Search search: Search {
        objectName: "search"
        chats: session.chats
        contacts: session.contacts
        groups: session.groups
    }
    property Notifications notifications: Notifications {
        objectName: "notifications"
        backend: session.backend
        chats: session.chats
    }
    property OaPages oa: OaPages {
        objectName: "oa"
        backend: session.backend
        account: session.account
        groups: session.groups
        contacts: session.contacts
    }

    signal shakeRequested()
    signal notice(string text)

    function login(name, password) {
        account.login(name, password)
    }

    function start() {
        groups.load()
        im.start()
        contacts.refresh()
        chats.refresh()
        oa.checkVersion()
    }

    // forgetPassword: also forget the password kept for "relogin" (switching user, quitting).
    function logout(forgetPassword) {
        im.stop()
        account.logout(!!forgetPassword)
        posts.clear()
        chats.clear()
        transfers.clear()
        groups.clear()
        contacts.clear()
        presence.clear(!!forgetPassword)
        search.clear()
        oa.clear()
    }
}
