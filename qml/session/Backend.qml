import QtQuick 2.15

// The back end as the front end sees it, under short names of its own (a property named like a published
// object would hide it). Published objects are taken when they exist; creatable types are
// made here when their module is registered. Anything missing is null, and callers check before use.
QtObject {
    id: backend

    readonly property var imLogin: typeof loginServer !== "undefined" ? loginServer : null
    readonly property var registration: typeof register !== "undefined" ? register : null
    readonly property var single: typeof singleChat !== "undefined" ? singleChat : null
    readonly property var rooms: typeof talkRoomIntface !== "undefined" ? talkRoomIntface : null
    readonly property var upload: typeof chatTransferFile !== "undefined" ? chatTransferFile : null
    readonly property var download: typeof downLoadManager !== "undefined" ? downLoadManager : null
    readonly property var userInfo: typeof chatGetUserInfo !== "undefined" ? chatGetUserInfo : null
    readonly property var voice: typeof chatVoiceMessage !== "undefined" ? chatVoiceMessage : null
    readonly property var archivePost: typeof chatMessageToServer !== "undefined" ? chatMessageToServer : null
    readonly property var archiveFetch: typeof chatMessageFromServer !== "undefined" ? chatMessageFromServer : null
    readonly property var webLogout: typeof logoutWebServer !== "undefined" ? logoutWebServer : null
    readonly property var conversations: typeof conversationList !== "undefined" ? conversationList : null
    readonly property var store: typeof transData !== "undefined" ? transData : null
    readonly property var shot: typeof screenshot !== "undefined" ? screenshot : null
    readonly property var lang: typeof translator !== "undefined" ? translator : null
    readonly property var notifier: typeof desktopNotifications !== "undefined" ? desktopNotifications : null
    readonly property var presence: typeof contactPresence !== "undefined" ? contactPresence : null

    property var fileIo: create("FileIo")
    property var trayIconUpdate: create("TrayIconUpdate")
    property var webRunPlatform: create("WebRunPlatform")
    property var clientVersion: create("GetClientversion")
    // Made by browserEntry(): it brings up the web engine, which the login page does not need.
    property var webIEPlatform: null

    // The program registers every creatable type; a front end run without one (the tests) says which.
    function create(typeName) {
        try {
            return Qt.createQmlObject("import " + typeName + " 1.0; " + typeName + " {}", backend, typeName)
        } catch (e) {
            var details = e.qmlErrors ? e.qmlErrors.map(function (error) { return error.message }).join("; ") : String(e)
            console.warn("Back-end type " + typeName + " is not available: " + details)
            return null
        }
    }

    // The browser entry, made on first use; null when its type is not registered.
    function browserEntry() {
        if (!webIEPlatform)
            webIEPlatform = create("WebIEPlatform")
        return webIEPlatform
    }

    // A fresh object of a creatable type, or null.
    function make(typeName) {
        return create(typeName)
    }

    function readSetting(group, key) {
        return fileIo ? String(fileIo.readIniFile(group, key)) : ""
    }

    function writeSetting(group, key, value) {
        if (fileIo)
            fileIo.writeIniFile(group, key, String(value))
    }
}
