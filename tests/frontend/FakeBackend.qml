import QtQuick 2.15

// Stand-ins for the published back-end objects: they record the front end's calls and let a test emit
// the back end's signals.
QtObject {
    id: fake
    property var settings: ({ "login/dnsip": "http://127.0.0.1:8080" })
    property var sharedAccounts: []

    function readSetting(group, key) {
        var value = settings[group + "/" + key]
        return value === undefined ? "" : String(value)
    }
    function writeSetting(group, key, value) {
        var next = settings
        next[group + "/" + key] = String(value)
        settings = next
    }
    function make(typeName) {
        return typeName === "LoginWebServer" ? webLogin : null
    }

    property QtObject webLogin: QtObject {
        signal sigReplyMessage(string strMsg)
        property var urls: []
        property int cookiesCleared: 0
        function loginWebServer(url) { urls.push(url) }
        function deleteSeseions() { cookiesCleared += 1 }
    }

    // No OA user information here: the session is taken as live and the contacts stay empty, as with a
    // back end that lacks the object.
    property QtObject userInfo: null

    property QtObject imLogin: QtObject {
        signal sigGetConReason(string strReason)
        signal sigGetLoginTime(string strTime, int iUserId)
        signal sigGetHeartBeatCount(int iHeartBeatCount, int iloseHeartBeat)
        signal sigAddReconnectionNum()
        property var logins: []
        property var reloginTimes: []
        property int logouts: 0
        function loginSeverfunction(user, password, name, ip, port, oid) { logins.push([user, password, name, ip, port, oid]) }
        function reloginSever() { reloginTimes.push(Date.now()); reloginTimes = reloginTimes }
        function logoutServer() { logouts += 1 }
    }

    property QtObject webLogout: QtObject {
        signal sigReplyMessage(string strMsg, int bFlag)
        property var logouts: []
        function logoutServer(url, session, flag) { logouts.push([url, session, flag]) }
    }

    property QtObject clientVersion: QtObject {
        signal sigGetVersionSuccess(string strVersion, string strfiledownUrl)
        signal sigGetVersionErr()
        property var queries: []
        property var updates: []
        function getClientversionfromSever(url) { queries.push(url) }
        function openIpdatapress(url, version) { updates.push([url, version]) }
    }

    property QtObject shot: QtObject {
        signal finishPixmap(string strshotfilepath, string Userid)
        property var started: []
        function startShot(id) { started.push(id) }
    }

    property QtObject lang: QtObject {
        signal languageChanged(string filename)
        property var loaded: []
        function load(code) { loaded.push(code); languageChanged(code) }
    }

    property QtObject trayIconUpdate: QtObject {
        property string icon: ""
        property string tips: ""
        function updateTrayIcon(path) { icon = path }
        function updateTrayIconTips(text) { tips = text }
    }

    property QtObject registration: QtObject {
        property int calls: 0
        function registerToServer(user, password, name, ip, port, oid) { calls += 1 }
    }

    property QtObject single: QtObject {
        signal getSingleMsg(string strMsg, int gid)
        signal sendMsgFailed(string strUuid, string strJid)
        property var sent: []
        property var receipts: []
        // No current IM client: every message is refused, as the back end reports it.
        property bool refuse: false
        function setuser(name) {}
        function sendMsg(type, data, jid, uuid, flag, name) {
            if (refuse)
                sendMsgFailed(uuid, jid)
            else
                sent.push([type, data, jid, uuid, flag, name])
        }
        function _slot_Msgcallbcak(jid, uuid) { receipts.push([jid, uuid]) }
    }

    property QtObject presence: QtObject {
        signal presenceChanged(string strAccount, string strStatus)
        signal ownPresenceChanged(string strStatus)
        signal invisibleSupportChanged(string strSupport)
        property var watched: []
        property var own: []
        property string support: "unknown"
        function watch(account) { watched.push(account) }
        function setOwnPresence(status) {
            if (status !== "online" && status !== "away" && !(status === "invisible" && support === "supported"))
                return false
            own.push(status)
            return true
        }
        function ownPresence() { return own.length > 0 ? own[own.length - 1] : "online" }
        function invisibleSupport() { return support }
    }

    property QtObject notifier: QtObject {
        signal activated(string conversationId)
        property var shown: []
        property var withdrawn: []
        function notify(conversationId, title, body) { shown.push([conversationId, title, body]) }
        function withdraw(conversationId) { withdrawn.push(conversationId) }
    }

    property QtObject rooms: QtObject {
        signal _sig_appendGroudMsg(string nike, string name)
        signal roomOccupantChanged(string strRoom, string strNick, bool bPresent, string strAffiliation, bool bSelf)
        signal _sig_cteatGroudObj(string strStartTime, string nike, string name, string groupnumbername)
        property var sent: []
        property var added: []
        property var removed: []
        function _vAddGroudUser(user, names, jid, group, name, uuid) { added.push([user, names, jid, group, name, uuid]) }
        function _vDelGroudUser(user, names, jid, group, name, uuid) { removed.push([user, names, jid, group, name, uuid]) }
        signal sendGroudRoomMsgFailed(string strUuid, string strJid)
        // The room is not joined (or no IM client): every message is refused, as the back end reports it.
        property bool refuse: false
        function sendGroudRoomMsg(type, data, jid, name, group, uuid) {
            if (refuse)
                sendGroudRoomMsgFailed(uuid, jid)
            else
                sent.push([type, data, jid, name, group, uuid])
        }
        function _bAddGroudRoom(jid, name) { return true }
    }

    property QtObject upload: QtObject {
        signal sigReplyMessage(int msgType, int iMsgCode, string strMsg, string userid, string strfilepath)
        signal sigSendFileData(var bytesSent, var bytesTotal, string struid, string strfilepath)
        signal sigUploadFailed(string struid, string strfilepath)
        signal sigUploadCancelled(string struid, string strfilepath)
        property var starts: []
        property int counter: 0
        function start(address, path, session, uid) { starts.push([address, path, session, uid]); return true }
        function strGetUuid() { counter += 1; return "uuid-" + counter }
    }

    property QtObject webRunPlatform: QtObject {
        signal _sig_webgetDatal(string first, string second, string command)
        property var opened: []
        property int closedAll: 0
        function _vNewWindows(url, title, maxshow) { opened.push(url) }
        function closeAllWindows() { closedAll += 1; opened = [] }
    }

    property QtObject browser: QtObject {
        property var opened: []
        function _vNewWindows_ZELKbrowser(url, title, fullScreen) { opened.push([url, fullScreen]) }
    }
    property int browserEntries: 0
    function browserEntry() { browserEntries += 1; return browser }

    property QtObject download: QtObject {
        signal signalDownloadProcess(var received, var total)
        signal signalReplyFinished(int code, string name, string jid)
        signal signalDownloadError()
        signal signalPictureFinished(string strPictureName, bool bSuccess)
        signal signalDownloadCancelled(string strUuidOrUrl)
        signal signalOpenFailed(string strPath)
        property var files: []
        property var sizes: []
        property var pictures: []
        property var clickedPictures: []
        property var cancelled: []
        property var opened: []
        // uuid -> path of files the received-file records know
        property var recorded: ({})
        function strGetFilePath(type) { return "/cache/" + type + "/2024-01/" }
        function isDirExist(path) { return true }
        function downloadFileOfSize(url, name, type, sendTime, jid, uuid, size) {
            files.push([url, name, type, sendTime, jid, uuid])
            sizes.push(size)
        }
        function downloadPicture(url, path) { pictures.push([url, path]) }
        function downloadPictureOnClick(url, path) { clickedPictures.push([url, path]) }
        function pictureWithinLimits(path) { return true }
        property var askedNames: []
        function receivedFilePath(name, sendTime, uuid) { askedNames.push(name); return recorded[uuid] || "" }
        function cancelDownload(key) { cancelled.push(key); return true }
        function startExe(exe, path, sendTime, folder, uuid) { opened.push(path) }
        function startSendfileExe(path, folder) { opened.push(path) }
    }

    property QtObject voice: QtObject {
        signal playVoiceFinished()
        signal playVoiceFailed(string strVoiceName)
        property var played: []
        property int stops: 0
        function playVoice(path) { played.push(path) }
        function stopVoice() { stops += 1 }
    }

    property QtObject conversations: QtObject {
        signal sigReplyMessage(string strMsg)
        property int requests: 0
        function getConversationList(session, url) { requests += 1 }
    }

    property QtObject archiveFetch: QtObject {
        signal sigReplyMessage(string strMsg)
        property var urls: []
        function getMsgServer(session, url) { urls.push(url) }
        function strHexToText(hex) {
            var bytes = ""
            for (var i = 0; i + 1 < hex.length; i += 2)
                bytes += "%" + hex.substring(i, i + 2)
            return decodeURIComponent(bytes)
        }
    }

    property QtObject archivePost: QtObject {
        signal sigReplyMessage(string text)
        property var urls: []
        // The server's answer, given at once; null: none (a test answers itself).
        property var answer: '{"flag":true}'
        function sendMsgServer(cookie, url) {
            urls.push(url)
            if (answer !== null)
                sigReplyMessage(answer)
        }
    }

    property QtObject fileIo: QtObject {
        function findstrusersharememory(name) { return fake.sharedAccounts.indexOf(name) >= 0 }
        function exesavesharememory(name) { fake.sharedAccounts.push(name) }
        function exequitsharememory(name) { fake.sharedAccounts = fake.sharedAccounts.filter(function (n) { return n !== name }) }
        function getDNSFromFile() { return "127.0.0.1:8080" }
        function getIPFromDNS() { return "127.0.0.1" }
        function checkIP(text) { return /^\d+\.\d+\.\d+\.\d+/.test(text) ? 0 : -1 }
        function getfilesize(path) { return 0 }
        // The sent-file records: [path, name, send time]; a lookup finds every path recorded.
        property var sentRecords: []
        function writeiniSendfilenotes(path, name, sendTime) { sentRecords.push([path, name, sendTime]) }
        function readiniSendfilenotes(name, sendTime) {
            for (var i = 0; i < sentRecords.length; ++i) {
                if (sentRecords[i][1] === name && sentRecords[i][2] === sendTime)
                    return sentRecords[i][0]
            }
            return ""
        }
    }
}
