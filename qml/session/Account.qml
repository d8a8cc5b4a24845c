import QtQuick 2.15
import "../logic/ChatLogic.js" as Logic
import "../logic/OaSession.js" as OaSession

// The OA web login: who is logged in, the session id, the OA address; logging out of the OA server;
// a new session in the background when the server has lost the one it gave.
QtObject {
    id: account

    property var backend
    // How long the OA login may take.
    property int loginTimeoutMs: 15000

    // "out", "web" (OA login running), "in" (OA session open).
    property string state: "out"
    property string loginError: ""
    property string sessionId: ""
    property string oaBaseUrl: ""
    property var me: ({ "uid": "", "oid": "", "name": "", "login": "", "account": "", "signature": "", "department": "" })
    // What the OA server says about the IM server.
    property var imServer: ({ "port": "", "password": "", "domain": "", "conference": "" })
    property string loginName: ""
    property string typedPassword: ""  // kept in memory only, for "relogin" and session renewal
    property string duplicateConfirmed: ""
    property var webLogin: null

    // Grows with every login and logout, not with a renewed session: a reply belongs to the login of its
    // request as long as this is unchanged.
    property int generation: 0
    // A renewal of the session is under way (its login, or the pause before it).
    property bool renewing: false
    // Renewals since the server last accepted a session; more than renewLimit and the client gives up.
    property int renewAttempts: 0
    property int renewLimit: 4
    property int renewPauseMs: 2000
    property int renewPauseCapMs: 30000
    // Set when renewing gave up: the session is gone until the user logs in again.
    property string sessionProblem: ""
    // {retry, giveUp} of the requests that wait for the renewed session.
    property var renewWaiting: []
    property var renewLogin: null
    // The web engine holds the renewed session as a cookie, to be removed at logout.
    property bool renewedCookie: false

    signal loggedIn()
    // The session was renewed in the background (sessionId holds the new one).
    signal sessionRenewed()

    function oaAddressSetting() {
        var address = backend.readSetting("login", "dnsip")
        if (address.length === 0) {
            var choice = backend.readSetting("login", "useroutnetlogin")
            address = backend.readSetting("login", choice === "0" ? "oainnet" : choice === "1" ? "oaoutnet" : "oatestnet")
        }
        return Logic.oaBase(address)
    }

    function oaUrl(path, params) {
        return Logic.url(oaBaseUrl, path, params || {})
    }

    function parseJson(text) {
        try {
            var value = JSON.parse(text)
            return value !== null && typeof value === "object" ? value : null
        } catch (e) {
            return null
        }
    }

    property Timer webLoginTimeout: Timer {
        interval: account.loginTimeoutMs
        onTriggered: account.failLogin(qsTr("无法连接OA服务器，请检查网络设置"))
    }

    function login(name, password) {
        loginError = ""
        name = String(name).trim()
        if (name.length === 0 || String(password).length === 0) {
            loginError = qsTr("请输入用户名和密码")
            return
        }
        oaBaseUrl = oaAddressSetting()
        if (oaBaseUrl.length === 0) {
            loginError = qsTr("请先设置OA服务器地址")
            return
        }
        // The shared list cannot tell a running copy from one that ended without logging out, so a second
        // click goes ahead.
        if (backend.fileIo && backend.fileIo.findstrusersharememory && backend.fileIo.findstrusersharememory(name)
                && duplicateConfirmed !== name) {
            duplicateConfirmed = name
            loginError = qsTr("该账号已在本机登录（或上次没有正常退出）。再次点击登录仍然登录。")
            return
        }
        // Each attempt asks through an object of its own: a late reply to an attempt that timed out
        // must not answer a later one.
        var attempt = backend.make("LoginWebServer")
        if (!attempt) {
            loginError = qsTr("登录服务不可用")
            return
        }
        if (attempt !== webLogin) {
            if (webLogin)
                webLogin.destroy()
            webLogin = attempt
            attempt.sigReplyMessage.connect(function (text) {
                if (account.webLogin === attempt)
                    account.onWebLoginReply(text)
            })
        }
        loginName = name
        typedPassword = password
        state = "web"
        webLoginTimeout.restart()
        webLogin.loginWebServer(Logic.url(oaBaseUrl, "/login", { "user": name, "password": password }))
    }

    function failLogin(message) {
        webLoginTimeout.stop()
        if (state === "web") {
            state = "out"
            loginError = message
        }
    }

    function onWebLoginReply(text) {
        if (state !== "web")
            return
        webLoginTimeout.stop()
        if (String(text).length === 0) {
            failLogin(qsTr("无法连接OA服务器，请检查网络设置"))
            return
        }
        var reply = parseJson(text)
        if (!reply || Array.isArray(reply) || typeof reply.flag !== "boolean") {
            failLogin(qsTr("OA服务器的回复无法识别"))
            return
        }
        if (!reply.flag) {
            // The server refused these credentials: they are not kept for another try.
            typedPassword = ""
            failLogin(typeof reply.msg === "string" && reply.msg.length > 0 ? reply.msg : qsTr("用户名或密码错误"))
            return
        }
        if (!Logic.isLoginSession(reply)) {
            failLogin(qsTr("OA服务器的回复无法识别"))
            return
        }
        sessionId = String(reply.JSESSIONID1)
        var user = reply.user
        me = { "uid": String(user.uid), "oid": String(user.oid), "name": String(user.name || loginName),
               "login": loginName, "account": Logic.accountName(user.oid, user.uid),
               "signature": String(user.signature || ""), "department": String(user.department || "") }
        var imInfo = reply.im || {}
        imServer = { "port": String(imInfo.port || "5222"), "password": String(imInfo.password || ""),
                     "domain": String(imInfo.domain || ""), "conference": String(imInfo.conference || "") }
        generation += 1
        state = "in"
        console.log("开始保存到共享内存账号:", loginName)
        if (backend.fileIo && backend.fileIo.exesavesharememory)
            backend.fileIo.exesavesharememory(loginName)
        backend.writeSetting("login", "username", loginName)
        backend.writeSetting("login", "switchUser", "0")
        loggedIn()
    }

    function setOwnSignature(text) {
        var updated = me
        updated.signature = String(text)
        me = updated
    }

    // Ends the OA session; forgetPassword also forgets the password kept for "relogin".
    function logout(forgetPassword) {
        webLoginTimeout.stop()
        endRenewal()
        sessionProblem = ""
        renewAttempts = 0
        generation += 1
        if (renewedCookie && backend.webRunPlatform && backend.webRunPlatform.setSessionCookie)
            backend.webRunPlatform.setSessionCookie(oaBaseUrl, "")
        renewedCookie = false
        if (backend.webLogout && sessionId.length > 0)
            backend.webLogout.logoutServer(oaUrl("/logout"), sessionId, 1)
        if (backend.fileIo && backend.fileIo.exequitsharememory && loginName.length > 0)
            backend.fileIo.exequitsharememory(loginName)
        state = "out"
        sessionId = ""
        if (forgetPassword)
            typedPassword = ""
    }

    // ---- renewing a lost session -------------------------------------------------------------------------

    // Whether a reply says that the session it was sent with is gone.
    function isExpired(text) {
        return text !== null && text !== undefined && OaSession.expired(text)
    }

    // The reply to a request sent with the session sentWith: true when it is for the caller to handle.
    // A reply that says the session is gone starts a renewal and returns false; retry, when given, then
    // runs once with the new session (at once when the session was renewed meanwhile), giveUp when
    // renewing fails. Without retry (the request was already repeated) the caller gets the reply.
    function acceptReply(sentWith, text, retry, giveUp) {
        if (!isExpired(text)) {
            if (text !== null && text !== undefined && sentWith === sessionId && sessionId.length > 0)
                renewAttempts = 0
            return true
        }
        renewSession(sentWith, retry || null, giveUp || null)
        return !retry
    }

    function renewSession(sentWith, retry, giveUp) {
        if (state !== "in" || sessionProblem.length > 0) {
            if (giveUp)
                giveUp()
            return
        }
        if (sentWith !== sessionId) {
            if (retry)
                retry()
            return
        }
        renewWaiting.push({ "retry": retry, "giveUp": giveUp })
        if (renewing)
            return
        if (renewAttempts >= renewLimit || loginName.length === 0 || typedPassword.length === 0) {
            giveUpRenewal()
            return
        }
        console.log("OA会话已失效，后台重新登录 OA 服务器")
        renewing = true
        renewAttempts += 1
        renewPause.interval = Math.max(1, OaSession.renewPause(renewAttempts, renewPauseMs, renewPauseCapMs))
        renewPause.restart()
    }

    property Timer renewPause: Timer {
        onTriggered: account.sendRenewal()
    }
    property Timer renewTimeout: Timer {
        interval: account.loginTimeoutMs
        onTriggered: account.renewalFailed(false)
    }

    function sendRenewal() {
        var attempt = backend.make("LoginWebServer")
        if (!attempt) {
            renewalFailed(true)
            return
        }
        if (renewLogin && renewLogin !== attempt && renewLogin !== webLogin)
            renewLogin.destroy()
        renewLogin = attempt
        attempt.sigReplyMessage.connect(function (text) {
            if (account.renewLogin === attempt)
                account.onRenewalReply(String(text))
        })
        renewTimeout.restart()
        attempt.loginWebServer(Logic.url(oaBaseUrl, "/login", { "user": loginName, "password": typedPassword }))
    }

    function onRenewalReply(text) {
        if (!renewing)
            return
        renewTimeout.stop()
        var reply = parseJson(text)
        if (reply && reply.flag === false) {
            // The server refuses the password it took before: only the user can go on. The login page
            // says why once the user gets there.
            typedPassword = ""
            loginError = typeof reply.msg === "string" && reply.msg.length > 0 ? reply.msg : qsTr("用户名或密码错误")
            renewalFailed(true)
            return
        }
        if (!reply || reply.flag !== true || !Logic.isLoginSession(reply) || String(reply.user.uid) !== me.uid) {
            renewalFailed(false)
            return
        }
        sessionId = String(reply.JSESSIONID1)
        renewing = false
        console.log("OA会话已恢复，第", renewAttempts, "次重新登录")
        // Pages open since the old session, and any cookie they were given, go on with the new one.
        if (backend.webRunPlatform && backend.webRunPlatform.setSessionCookie) {
            backend.webRunPlatform.setSessionCookie(oaBaseUrl, sessionId)
            renewedCookie = true
        }
        var waiting = renewWaiting
        renewWaiting = []
        sessionRenewed()
        for (var i = 0; i < waiting.length; ++i) {
            if (waiting[i].retry)
                waiting[i].retry()
        }
    }

    // refused: the server refused the credentials, no further attempt makes sense.
    function renewalFailed(refused) {
        renewTimeout.stop()
        renewing = false
        if (refused || renewAttempts >= renewLimit) {
            giveUpRenewal()
            return
        }
        // The next attempt after a longer pause; the requests keep waiting for it.
        renewing = true
        renewAttempts += 1
        renewPause.interval = Math.max(1, OaSession.renewPause(renewAttempts, renewPauseMs, renewPauseCapMs))
        renewPause.restart()
    }

    function giveUpRenewal() {
        console.log("OA会话无法恢复，重新登录", renewAttempts, "次未成功")
        sessionProblem = qsTr("与OA服务器的会话已失效")
        var waiting = renewWaiting
        endRenewal()
        for (var i = 0; i < waiting.length; ++i) {
            if (waiting[i].giveUp)
                waiting[i].giveUp()
        }
    }

    function endRenewal() {
        renewPause.stop()
        renewTimeout.stop()
        renewing = false
        renewWaiting = []
        if (renewLogin && renewLogin !== webLogin)
            renewLogin.destroy()
        renewLogin = null
    }
}
