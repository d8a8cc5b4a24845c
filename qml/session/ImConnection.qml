import QtQuick 2.15
import "../logic/ChatLogic.js" as Logic

// The IM login and staying connected: retries with a growing pause, and what the user is told about it.
QtObject {
    id: connection

    property var backend
    property var account
    // The length of a second for the pauses between attempts (tests shorten it).
    property int secondMs: 1000

    property bool connected: false
    property bool wantOnline: false
    // An attempt is on its way and has not been answered yet.
    property bool connecting: false
    property int retryAttempt: 0
    // When the next attempt starts (Date.now() milliseconds), 0 when none is planned.
    property double retryAt: 0
    property int retrySeconds: 0
    // Why the client cannot connect at all: "", "unavailable" or "unresolved".
    property string problem: ""
    // The IM server as used: {port, password, domain, conference, ip}.
    property var server: ({ "port": "", "password": "", "domain": "", "conference": "", "ip": "" })

    // For the About page.
    property int heartbeats: 0
    property int heartbeatsLost: 0
    property int reconnections: 0
    property string loginTime: ""

    signal online()

    function resolveServer() {
        var fileIo = backend.fileIo
        if (!fileIo || !fileIo.getIPFromDNS)
            return ""
        var host = String(fileIo.getDNSFromFile())
        if (fileIo.checkIP(host) === 0)
            return host.split(":")[0]
        var ip = String(fileIo.getIPFromDNS())
        return fileIo.checkIP(ip) === 0 ? ip : ""
    }

    function start() {
        wantOnline = true
        retryAttempt = 0
        problem = ""
        if (!backend.imLogin) {
            problem = "unavailable"
            return
        }
        var me = account.me
        var info = account.imServer
        var ip = resolveServer()
        if (ip.length === 0) {
            problem = "unresolved"
            return
        }
        server = { "port": info.port, "password": info.password, "domain": info.domain.length > 0 ? info.domain : ip,
                   "conference": info.conference, "ip": ip }
        var registeredKey = "registered_" + me.account
        if (backend.registration && backend.readSetting("IMLogin", registeredKey) !== "1") {
            backend.registration.registerToServer(me.uid, "", server.domain, ip, server.port, me.oid)
            backend.writeSetting("IMLogin", registeredKey, "1")
        }
        if (backend.single)
            backend.single.setuser(me.name)
        connecting = true
        backend.imLogin.loginSeverfunction(me.uid, server.password, server.domain, ip, server.port, me.oid)
        planRetry(Logic.retryDelay(0))
    }

    function planRetry(seconds) {
        retryAt = Date.now() + seconds * secondMs
        retryTimer.interval = seconds * secondMs
        retryTimer.restart()
        tick()
    }

    function tick() {
        retrySeconds = retryAt > 0 ? Math.max(0, Math.ceil((retryAt - Date.now()) / secondMs)) : 0
    }

    // One attempt now; the pauses go on growing from here if it fails too.
    function retryNow() {
        if (connected || !wantOnline || !backend.imLogin)
            return
        retryAttempt += 1
        connecting = true
        backend.imLogin.reloginSever()
        planRetry(Logic.retryDelay(retryAttempt))
    }

    property Timer retryTimer: Timer {
        repeat: false
        onTriggered: connection.retryNow()
    }

    property Timer countdown: Timer {
        interval: Math.max(50, Math.min(1000, connection.secondMs / 2))
        repeat: true
        running: connection.retryTimer.running
        onTriggered: connection.tick()
    }

    function stop() {
        wantOnline = false
        connecting = false
        retryTimer.stop()
        retryAt = 0
        tick()
        if (backend.imLogin && account.state === "in")
            backend.imLogin.logoutServer()
        connected = false
        problem = ""
    }

    function onConReason(reason) {
        connecting = false
        if (reason === "即时通讯服务连接成功") {
            connected = true
            retryAttempt = 0
            retryTimer.stop()
            retryAt = 0
            tick()
            online()
            return
        }
        connected = false
        if (wantOnline && !retryTimer.running)
            planRetry(Logic.retryDelay(retryAttempt))
    }

    property Connections imEvents: Connections {
        target: connection.backend ? connection.backend.imLogin : null
        ignoreUnknownSignals: true
        function onSigGetConReason(reason) { connection.onConReason(String(reason)) }
        function onSigGetLoginTime(time) { connection.loginTime = String(time) }
        function onSigGetHeartBeatCount(sent, lost) {
            connection.heartbeats = sent
            connection.heartbeatsLost = lost
        }
        function onSigAddReconnectionNum() { connection.reconnections += 1 }
    }
}
