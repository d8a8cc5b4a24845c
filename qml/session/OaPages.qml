import QtQuick 2.15
import "../logic/ChatLogic.js" as Logic
import "../logic/OaLinks.js" as OaLinks

// OA pages that talk to the client (the workbench, the group-administration page) in the client's web
// windows, where the page-to-client channel is; the client version check.
QtObject {
    id: pages

    property var backend
    property var account
    property var groups
    property var contacts

    // The room whose administration page is open; its answer comes back through the web channel.
    property string adminRoom: ""
    property string latestVersion: ""
    property string latestVersionUrl: ""

    // The update was asked for but the updater did not start: the client stays, the package is at address.
    signal updaterNotStarted(string address, string version)

    // The page opens once the session is known to be good (renewed first when the server had lost it).
    function whenSessionLive(open) {
        if (contacts)
            contacts.withLiveSession(open)
        else
            open()
    }

    readonly property string workbenchPath: "/pages/home"
    // Whether a page of this session was shown: OA pages leave the session in the web engine's cookies.
    property bool pagesShown: false
    // Clears the web engine's cookies; made when first needed.
    property var cookieCleaner: null

    // An OA web window; addressOf() composes its address once the session is live. Downloads from its
    // pages go to the browser's download list, which exists only once the browser entry does.
    function openWindow(addressOf, title) {
        if (!backend.webRunPlatform)
            return false
        backend.browserEntry()
        whenSessionLive(function () {
            backend.webRunPlatform._vNewWindows(addressOf(), title, false)
            pages.pagesShown = true
        })
        return true
    }

    function openGroupAdmin(room, add) {
        var opened = openWindow(function () {
            return account.oaUrl("/pages/groups", { "JSESSIONID1": account.sessionId, "room": room,
                                                    "action": add ? "add" : "del" })
        }, add ? qsTr("添加群成员") : qsTr("移出群成员"))
        if (opened)
            adminRoom = room
        return opened
    }

    // Only the answer to a page this session opened counts; the ids are reduced to "12,34,".
    function onWebCommand(first, second, command) {
        if (adminRoom.length === 0 || (command !== "ADD_GROUPUSER_LIST" && command !== "DEL_GROUPUSER_LIST"))
            return
        var room = adminRoom
        adminRoom = ""
        var ids = Logic.memberList(String(first).split(",").filter(function (id) { return /^[0-9]+$/.test(id) }))
        if (ids.length > 0)
            groups.changeMembers(room, ids, String(second), command === "ADD_GROUPUSER_LIST")
    }

    function openWorkbench() {
        return openWindow(function () {
            return account.oaUrl(workbenchPath, { "JSESSIONID1": account.sessionId })
        }, qsTr("OA工作台"))
    }

    // A link in a message: the workbench opens in its web window (its page talks to the client), any other
    // page of the OA server in the client's tabbed browser, logged in; any other address in the user's own
    // browser. Returns where it went ("window", "browser" or "system").
    function openLink(address) {
        var loggedIn = account.sessionId.length > 0
        if (loggedIn && OaLinks.samePage(address, account.oaUrl(workbenchPath)) && openWorkbench())
            return "window"
        var browser = loggedIn && OaLinks.isOaPage(address, account.oaBaseUrl) ? backend.browserEntry() : null
        if (browser) {
            whenSessionLive(function () {
                browser._vNewWindows_ZELKbrowser(OaLinks.withSession(address, account.sessionId), "Brimlo导航", false)
                pages.pagesShown = true
            })
            return "browser"
        }
        Qt.openUrlExternally(address)
        return "system"
    }

    function checkVersion() {
        if (backend.clientVersion && account.oaBaseUrl.length > 0)
            backend.clientVersion.getClientversionfromSever(account.oaUrl("/version"))
    }

    function startUpdate() {
        if (backend.clientVersion && latestVersionUrl.length > 0)
            backend.clientVersion.openIpdatapress(latestVersionUrl, latestVersion)
    }

    // The pages were opened with the session that ends here: none stays on screen for the next user.
    // The session the pages kept as a cookie goes too.
    function clear() {
        adminRoom = ""
        if (backend && backend.webRunPlatform && backend.webRunPlatform.closeAllWindows)
            backend.webRunPlatform.closeAllWindows()
        if (pagesShown) {
            if (!cookieCleaner)
                cookieCleaner = backend.make("LoginWebServer")
            if (cookieCleaner)
                cookieCleaner.deleteSeseions()
            pagesShown = false
        }
    }

    // The web channel's signal has unnamed parameters, which a Connections handler cannot take.
    property var webPlatform: backend ? backend.webRunPlatform : null
    onWebPlatformChanged: {
        if (webPlatform)
            webPlatform._sig_webgetDatal.connect(onWebCommand)
    }
    property Connections versionEvents: Connections {
        target: pages.backend ? pages.backend.clientVersion : null
        ignoreUnknownSignals: true
        function onSigGetVersionSuccess(newest, address) {
            pages.latestVersion = String(newest)
            pages.latestVersionUrl = String(address)
        }
        function onSigUpdaterNotStarted(address, newest) {
            pages.updaterNotStarted(String(address), String(newest))
        }
    }
}
