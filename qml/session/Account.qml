import QtQuick 2.15
import "../logic/ChatLogic.js" as Logic

// The OA web login: who is logged in, the session id, the OA address; logging out of the OA server.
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
    property string typedPassword: ""  // kept in memory only, for "relogin"
    property string duplicateConfirmed: ""
    property var webLogin: null

    signal loggedIn()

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
        if (backend.webLogout && sessionId.length > 0)
            backend.webLogout.logoutServer(oaUrl("/logout"), sessionId, 1)
        if (backend.fileIo && backend.fileIo.exequitsharememory && loginName.length > 0)
            backend.fileIo.exequitsharememory(loginName)
        state = "out"
        sessionId = ""
        if (forgetPassword)
            typedPassword = ""
    }
}
