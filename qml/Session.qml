import QtQuick 2.15
import "logic/ChatLogic.js" as Logic

// One user's session: web login, IM login and staying connected, contacts, conversations, messages,
// uploads and downloads, groups. The pages show its state and call its functions.
Item {
    id: session

    property QtObject backend: Backend {}
    // The length of a second for the pauses between reconnection attempts (tests shorten it).
    property int secondMs: 1000
    // How long the OA login may take, and how long an upload may go without any report.
    property int loginTimeoutMs: 15000
    property int uploadIdleMs: 60000

    // Login state: "out", "web" (OA login running), "in" (OA session open).
    property string state: "out"
    property string loginError: ""
    property string sessionId: ""
    property string oaBaseUrl: ""
    property var me: ({ "uid": "", "oid": "", "name": "", "login": "", "account": "", "signature": "", "department": "" })
    property var im: ({ "port": "", "password": "", "domain": "", "conference": "", "ip": "" })
    property string loginName: ""
    property string typedPassword: ""  // kept in memory only, for "relogin"
    property string duplicateConfirmed: ""

    // IM connection as the back end reports it.
    property bool imConnected: false
    property bool wantOnline: false
    property int retryAttempt: 0
    property int heartbeats: 0
    property int heartbeatsLost: 0
    property int reconnections: 0
    property string loginTime: ""
    property string imStatusText: ""

    property string openConversation: ""
    property var conversationItems: []
    property var groups: ({})        // room address -> {name, members: [uid]}
    property var messageStore: ({})  // conversation id -> [message]
    property int unreadTotal: 0
    property string latestVersion: ""
    property string latestVersionUrl: ""

    readonly property string version: backend.readSetting("def", "autologinMode")

    ListModel { id: contactsModel }
    ListModel { id: conversationsModel }
    property alias contacts: contactsModel
    property alias conversations: conversationsModel

    signal messageAdded(string conversation, var message)
    signal messageChanged(string conversation, string uuid)
    signal shakeRequested()
    signal notice(string text)

    // ---- settings -------------------------------------------------------------------------------------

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

    // ---- web login ----------------------------------------------------------------------------------

    property var webLogin: null

    Timer {
        id: webLoginTimeout
        interval: session.loginTimeoutMs
        onTriggered: session.failLogin(qsTr("无法连接OA服务器，请检查网络设置"))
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
                if (session.webLogin === attempt)
                    session.onWebLoginReply(text)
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
        im = { "port": String(imInfo.port || "5222"), "password": String(imInfo.password || ""),
               "domain": String(imInfo.domain || ""), "conference": String(imInfo.conference || ""), "ip": "" }
        state = "in"
        console.log("开始保存到共享内存账号:", loginName)
        if (backend.fileIo && backend.fileIo.exesavesharememory)
            backend.fileIo.exesavesharememory(loginName)
        backend.writeSetting("login", "username", loginName)
        backend.writeSetting("login", "switchUser", "0")
        loadGroups()
        startIm()
        refreshContacts()
        refreshConversations()
        checkVersion()
    }

    // ---- IM login and staying connected ----------------------------------------------------------------

    function resolveImServer() {
        var fileIo = backend.fileIo
        if (!fileIo || !fileIo.getIPFromDNS)
            return ""
        var host = String(fileIo.getDNSFromFile())
        if (fileIo.checkIP(host) === 0)
            return host.split(":")[0]
        var ip = String(fileIo.getIPFromDNS())
        return fileIo.checkIP(ip) === 0 ? ip : ""
    }

    function startIm() {
        wantOnline = true
        retryAttempt = 0
        if (!backend.imLogin) {
            imStatusText = qsTr("即时通讯不可用")
            return
        }
        im.ip = resolveImServer()
        if (im.ip.length === 0) {
            imStatusText = qsTr("无法解析即时通讯服务器地址")
            return
        }
        if (im.domain.length === 0)
            im.domain = im.ip
        var registeredKey = "registered_" + me.account
        if (backend.registration && backend.readSetting("IMLogin", registeredKey) !== "1") {
            backend.registration.registerToServer(me.uid, "", im.domain, im.ip, im.port, me.oid)
            backend.writeSetting("IMLogin", registeredKey, "1")
        }
        if (backend.single)
            backend.single.setuser(me.name)
        imStatusText = qsTr("正在连接即时通讯服务器…")
        backend.imLogin.loginSeverfunction(me.uid, im.password, im.domain, im.ip, im.port, me.oid)
        retryTimer.interval = Logic.retryDelay(0) * secondMs
        retryTimer.start()
    }

    Timer {
        id: retryTimer
        repeat: false
        onTriggered: {
            if (session.imConnected || !session.wantOnline || !backend.imLogin)
                return
            session.retryAttempt += 1
            session.imStatusText = qsTr("正在重新连接即时通讯服务器（第%1次）").arg(session.retryAttempt)
            backend.imLogin.reloginSever()
            interval = Logic.retryDelay(session.retryAttempt) * session.secondMs
            start()
        }
    }

    function onConReason(reason) {
        if (reason === "即时通讯服务连接成功") {
            imConnected = true
            retryAttempt = 0
            retryTimer.stop()
            imStatusText = qsTr("在线")
            rejoinGroups()
            refreshConversations()
        } else {
            imConnected = false
            if (wantOnline) {
                imStatusText = qsTr("即时通讯服务器连接失败，%1秒后重试").arg(Logic.retryDelay(retryAttempt))
                if (!retryTimer.running) {
                    retryTimer.interval = Logic.retryDelay(retryAttempt) * secondMs
                    retryTimer.start()
                }
            } else {
                imStatusText = qsTr("离线")
            }
        }
    }

    // ---- logout, switch and quit ---------------------------------------------------------------------

    function logout() {
        wantOnline = false
        retryTimer.stop()
        if (backend.imLogin && state === "in")
            backend.imLogin.logoutServer()
        if (backend.webLogout && sessionId.length > 0)
            backend.webLogout.logoutServer(oaUrl("/logout"), sessionId, 1)
        if (backend.fileIo && backend.fileIo.exequitsharememory && loginName.length > 0)
            backend.fileIo.exequitsharememory(loginName)
        state = "out"
        sessionId = ""
        imConnected = false
        imStatusText = ""
        openConversation = ""
        conversationItems = []
        messageStore = ({})
        rebuildConversations()
        contactsModel.clear()
    }

    // ---- OA requests, one at a time per back-end object (their replies carry no request tag) ---------

    property var infoQueue: []
    property bool infoBusy: false
    property var historyQueue: []
    property bool historyBusy: false

    Timer { id: infoTimeout; interval: 15000; onTriggered: session.infoReply("", -1) }
    Timer { id: historyTimeout; interval: 15000; onTriggered: session.historyReply("") }

    function requestInfo(url, flag, handler, isSignature) {
        infoQueue.push({ "url": url, "flag": flag, "handler": handler, "signature": !!isSignature })
        pumpInfo()
    }

    function pumpInfo() {
        if (infoBusy || infoQueue.length === 0 || !backend.userInfo)
            return
        infoBusy = true
        var request = infoQueue[0]
        infoTimeout.restart()
        if (request.signature)
            backend.userInfo.sendSignatureToServer(request.url, sessionId, request.flag)
        else
            backend.userInfo.getUserInfo(sessionId, request.url, request.flag)
    }

    function infoReply(text, flag) {
        if (!infoBusy)
            return
        infoTimeout.stop()
        var request = infoQueue.shift()
        infoBusy = false
        if (request && request.handler)
            request.handler(parseJson(text))
        pumpInfo()
    }

    function requestHistory(url, handler) {
        historyQueue.push({ "url": url, "handler": handler })
        pumpHistory()
    }

    function pumpHistory() {
        if (historyBusy || historyQueue.length === 0 || !backend.archiveFetch)
            return
        historyBusy = true
        historyTimeout.restart()
        backend.archiveFetch.getMsgServer(sessionId, historyQueue[0].url)
    }

    function historyReply(text) {
        if (!historyBusy)
            return
        historyTimeout.stop()
        var request = historyQueue.shift()
        historyBusy = false
        if (request && request.handler)
            request.handler(parseJson(text))
        pumpHistory()
    }

    function parseJson(text) {
        try {
            var value = JSON.parse(text)
            return value !== null && typeof value === "object" ? value : null
        } catch (e) {
            return null
        }
    }

    function decodeHex(hex) {
        if (backend.archiveFetch)
            return String(backend.archiveFetch.strHexToText(String(hex || "")))
        return ""
    }

    // ---- contacts and profile ----------------------------------------------------------------------

    function refreshContacts() {
        requestInfo(oaUrl("/users"), 3, function (reply) {
            if (!reply || !Array.isArray(reply.users))
                return
            contactsModel.clear()
            for (var i = 0; i < reply.users.length; ++i) {
                var user = reply.users[i]
                if (String(user.uid) === me.uid)
                    continue
                contactsModel.append({ "uid": String(user.uid), "name": String(user.name || user.uid),
                                       "department": String(user.department || ""),
                                       "signature": String(user.signature || "") })
            }
            rebuildConversations()
        })
    }

    function contactName(uid) {
        for (var i = 0; i < contactsModel.count; ++i) {
            if (contactsModel.get(i).uid === uid)
                return contactsModel.get(i).name
        }
        return ""
    }

    function setSignature(text) {
        requestInfo(oaUrl("/signature", { "text": text }), 2, function (reply) {
            if (reply && reply.flag === true) {
                var updated = me
                updated.signature = String(reply.signature !== undefined ? reply.signature : text)
                me = updated
                notice(qsTr("个性签名已保存"))
            } else {
                notice(reply && reply.msg ? String(reply.msg) : qsTr("个性签名保存失败"))
            }
        }, true)
    }

    // ---- conversations -----------------------------------------------------------------------------

    function refreshConversations() {
        if (backend.conversations && sessionId.length > 0)
            backend.conversations.getConversationList(sessionId, oaUrl("/conversations"))
    }

    Timer {
        interval: 60000
        repeat: true
        running: session.state === "in"
        onTriggered: session.refreshConversations()
    }

    function onConversationListReply(text) {
        var reply = parseJson(text)
        if (!reply || !Array.isArray(reply.conversations))
            return
        var server = []
        for (var i = 0; i < reply.conversations.length; ++i) {
            var item = reply.conversations[i]
            var kind = item.kind === "group" ? "group" : "user"
            var type = Logic.typeNames.indexOf(String(item.last_type))
            var text = decodeHex(item.last_data)
            var data = text
            if (type === Logic.TYPE_FILE || type === Logic.TYPE_IMG || type === Logic.TYPE_VOICE)
                data = parseJson(text) || {}
            server.push(Logic.entry(item.id, kind, String(item.name || ""), type >= 0 ? Logic.preview(type, data) : "",
                                    Number(item.last_time) || 0, item.unread))
            if (kind === "group" && !groups[String(item.id)]) {
                var members = Array.isArray(item.members) ? item.members.map(String) : []
                rememberGroup(String(item.id), String(item.name || ""), members)
            }
        }
        conversationItems = Logic.mergeConversations(conversationItems, server, openConversation)
        rebuildConversations()
        rejoinGroups()
    }

    function rebuildConversations() {
        conversationsModel.clear()
        for (var i = 0; i < conversationItems.length; ++i) {
            var item = conversationItems[i]
            var name = item.kind === "user" ? (contactName(item.id) || item.name) : (groups[item.id] ? groups[item.id].name : item.name)
            if (!name)
                name = item.id
            conversationsModel.append({ "cid": item.id, "kind": item.kind, "name": name, "preview": item.preview,
                                        "time": item.time, "unread": item.unread })
        }
        unreadTotal = Logic.totalUnread(conversationItems)
        updateTray()
    }

    function updateTray() {
        var tray = backend.trayIconUpdate
        if (!tray)
            return
        tray.updateTrayIconTips(unreadTotal > 0 ? qsTr("Brimlo - %1条未读消息").arg(unreadTotal) : "Brimlo")
        tray.updateTrayIcon(unreadTotal > 0 ? ":/resource/images/main/common/mainpanel.png" : ":/resource/logo.ico")
    }

    function openChat(id, kind, name) {
        openConversation = String(id)
        conversationItems = Logic.markRead(conversationItems, openConversation)
        if (!findConversation(openConversation))
            conversationItems = Logic.withMessage(conversationItems, Logic.entry(id, kind, name, "", 0, 0), false, openConversation)
        rebuildConversations()
        loadHistory(openConversation, kind)
    }

    function findConversation(id) {
        for (var i = 0; i < conversationItems.length; ++i) {
            if (conversationItems[i].id === id)
                return conversationItems[i]
        }
        return null
    }

    function closeChat() {
        openConversation = ""
    }

    function messagesOf(id) {
        return messageStore[id] || []
    }

    function findMessage(id, uuid) {
        var list = messagesOf(id)
        for (var i = 0; i < list.length; ++i) {
            if (list[i].uuid === uuid)
                return list[i]
        }
        return null
    }

    function addMessage(id, message) {
        if (message.uuid.length > 0 && findMessage(id, message.uuid))
            return false
        if (!messageStore[id])
            messageStore[id] = []
        var list = messageStore[id]
        var at = list.length
        while (at > 0 && list[at - 1].time > message.time && message.time > 0)
            --at
        list.splice(at, 0, message)
        messageAdded(id, message)
        return true
    }

    function updateMessage(id, uuid, changes) {
        var message = findMessage(id, uuid)
        if (!message)
            return
        for (var key in changes)
            message[key] = changes[key]
        messageChanged(id, uuid)
    }

    function makeMessage(parsed, mine, senderName, senderUid) {
        var data = parsed.data
        var isFile = typeof data === "object"
        return {
            "uuid": parsed.uuid, "mine": mine, "senderName": senderName, "senderUid": senderUid,
            "type": parsed.type, "text": isFile ? "" : data,
            "fileName": isFile ? data.file_name : "", "fileSize": isFile ? data.file_size : 0,
            "fileUrl": isFile ? data.file_url : "", "imgWidth": isFile ? data.file_width : 0,
            "imgHeight": isFile ? data.file_height : 0, "voiceTime": isFile ? data.voice_time : 0,
            "time": parsed.sendTime, "delivered": false, "localPath": "", "progress": 0, "status": ""
        }
    }

    function loadHistory(id, kind) {
        if (sessionId.length === 0)
            return
        requestHistory(oaUrl("/messages", { "with": id, "kind": kind, "limit": 50 }), function (reply) {
            if (!reply || !Array.isArray(reply.messages))
                return
            for (var i = 0; i < reply.messages.length; ++i) {
                var item = reply.messages[i]
                var type = Logic.typeNames.indexOf(String(item.type))
                if (type < 0)
                    continue
                var text = decodeHex(item.data)
                var data = text
                if (type === Logic.TYPE_FILE || type === Logic.TYPE_IMG || type === Logic.TYPE_VOICE) {
                    data = parseJson(text)
                    if (!data || !Logic.isHttpUrl(data.file_url))
                        continue
                    data.file_name = Logic.safeFileName(data.file_name)
                }
                var parsed = { "type": type, "data": data, "sendTime": Number(item.send_time) || 0,
                               "uuid": String(item.uuid || ""), "name": String(item.fromName || "") }
                var mine = String(item.from) === me.uid
                var message = makeMessage(parsed, mine, mine ? me.name : parsed.name, String(item.from))
                message.delivered = mine
                if (addMessage(id, message) && type === Logic.TYPE_IMG)
                    fetchPicture(id, message)
            }
        })
    }

    // ---- receiving ----------------------------------------------------------------------------------

    function jidOf(uid) {
        return Logic.accountName(me.oid, uid) + "@" + im.domain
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
        var name = contactName(uid) || parsed.name
        var message = makeMessage(parsed, false, name, uid)
        if (!addMessage(uid, message))
            return
        if (backend.single && parsed.uuid.length > 0)
            backend.single._slot_Msgcallbcak(jidOf(uid), parsed.uuid)
        conversationItems = Logic.withMessage(conversationItems,
                                              Logic.entry(uid, "user", name, Logic.preview(parsed.type, parsed.data), parsed.sendTime, 0),
                                              true, openConversation)
        rebuildConversations()
        if (parsed.type === Logic.TYPE_SHAKING)
            shakeRequested()
        if (parsed.type === Logic.TYPE_IMG)
            fetchPicture(uid, message)
    }

    function onGroupMessage(first, second) {
        var signal = Logic.parseGroupSignal(first, second)
        var parsed = Logic.parseIncoming(signal.body)
        if (parsed.kind !== "message" || signal.room.length === 0)
            return
        var senderUid = Logic.uidOfAccount(signal.sender)
        var mine = senderUid === me.uid
        if (mine && findMessage(signal.room, parsed.uuid)) {
            updateMessage(signal.room, parsed.uuid, { "delivered": true })
            return
        }
        if (!groups[signal.room])
            rememberGroup(signal.room, parsed.groupname, [])
        else if (parsed.groupname.length > 0 && groups[signal.room].name !== parsed.groupname)
            rememberGroup(signal.room, parsed.groupname, groups[signal.room].members)
        var message = makeMessage(parsed, mine, mine ? me.name : (contactName(senderUid) || parsed.name), senderUid)
        message.delivered = true
        if (!addMessage(signal.room, message))
            return
        conversationItems = Logic.withMessage(conversationItems,
                                              Logic.entry(signal.room, "group", groups[signal.room].name,
                                                          Logic.preview(parsed.type, parsed.data), parsed.sendTime, 0),
                                              !mine, openConversation)
        rebuildConversations()
        if (parsed.type === Logic.TYPE_IMG)
            fetchPicture(signal.room, message)
    }

    // ---- sending ------------------------------------------------------------------------------------

    function newUuid() {
        if (backend.upload)
            return String(backend.upload.strGetUuid())
        return Date.now().toString(16) + "-" + Math.floor(Math.random() * 1e9).toString(16)
    }

    function now() {
        return Math.floor(Date.now() / 1000)
    }

    function isGroup(id) {
        return !!groups[id]
    }

    // Sends a payload; data is the text (types 0, 4, 5) or the raw JSON value (types 1, 2, 3).
    function sendPayload(id, msgType, data, uuid) {
        var rawData = msgType === Logic.TYPE_FILE || msgType === Logic.TYPE_IMG || msgType === Logic.TYPE_VOICE
        var inserted = rawData ? data : Logic.jsonEscape(data)
        if (isGroup(id)) {
            if (!backend.rooms)
                return false
            backend.rooms.sendGroudRoomMsg(msgType, inserted, id, Logic.jsonEscape(me.name),
                                           Logic.jsonEscape(groups[id].name), Logic.jsonEscape(uuid))
        } else {
            if (!backend.single)
                return false
            backend.single.sendMsg(msgType, inserted, jidOf(id), Logic.jsonEscape(uuid), false, Logic.jsonEscape(me.name))
        }
        archive(id, msgType, data, uuid)
        return true
    }

    function archive(id, msgType, data, uuid, removed) {
        if (!backend.archivePost || sessionId.length === 0)
            return
        var group = isGroup(id)
        var params = { "to": id, "kind": group ? "group" : "user", "type": Logic.typeNames[msgType],
                       "data": Logic.hexFromText(data), "uuid": uuid, "time": now() }
        if (group) {
            params.groupname = groups[id].name
            params.members = Logic.memberList(groups[id].members.concat([me.uid]))
            if (removed)
                params.removed = removed
        }
        backend.archivePost.sendMsgServer(sessionId, oaUrl("/messages/post", params))
    }

    function echo(id, msgType, data, uuid) {
        var parsed = { "type": msgType, "data": data, "sendTime": now(), "uuid": uuid, "name": me.name }
        var message = makeMessage(parsed, true, me.name, me.uid)
        addMessage(id, message)
        conversationItems = Logic.withMessage(conversationItems,
                                              Logic.entry(id, isGroup(id) ? "group" : "user", "", Logic.preview(msgType, data), parsed.sendTime, 0),
                                              false, openConversation)
        rebuildConversations()
        return message
    }

    function canSend(id) {
        return isGroup(id) ? !!backend.rooms : !!backend.single
    }

    function sendText(id, text) {
        if (String(text).trim().length === 0)
            return false
        if (!canSend(id)) {
            notice(qsTr("聊天功能不可用"))
            return false
        }
        if (!imConnected) {
            notice(qsTr("即时通讯未连接，消息未发送"))
            return false
        }
        var uuid = newUuid()
        echo(id, Logic.TYPE_TEXT, String(text), uuid)
        return sendPayload(id, Logic.TYPE_TEXT, String(text), uuid)
    }

    function sendShake(id) {
        if (!imConnected || isGroup(id) || !canSend(id))
            return
        var uuid = newUuid()
        echo(id, Logic.TYPE_SHAKING, "shake", uuid)
        sendPayload(id, Logic.TYPE_SHAKING, "shake", uuid)
    }

    // ---- uploads ------------------------------------------------------------------------------------

    property var uploads: ({})  // uuid -> {conversation, msgType}

    Timer {
        id: uploadWatch
        interval: Math.max(100, Math.min(5000, session.uploadIdleMs / 4))
        repeat: true
        running: Object.keys(session.uploads).length > 0
        onTriggered: {
            var limit = Date.now() - session.uploadIdleMs
            for (var uuid in session.uploads) {
                var upload = session.uploads[uuid]
                if (upload.lastActivity < limit) {
                    session.updateMessage(upload.conversation, uuid, { "status": "failed" })
                    delete session.uploads[uuid]
                    session.uploads = session.uploads
                }
            }
        }
    }

    function localPathOf(fileUrl) {
        var text = String(fileUrl)
        if (text.indexOf("file://") === 0)
            text = decodeURIComponent(text.substring(7))
        return text
    }

    // msgType 1 file, 2 picture, 3 voice note.
    function sendFile(id, fileUrl, msgType) {
        if (!backend.upload || !canSend(id)) {
            notice(qsTr("文件上传不可用"))
            return
        }
        var path = localPathOf(fileUrl)
        var uuid = newUuid()
        var kind = Logic.typeNames[msgType]
        var name = Logic.safeFileName(path)
        var placeholder = { "type": msgType, "data": { "file_name": name, "file_size": 0, "file_url": "" },
                            "sendTime": now(), "uuid": uuid, "name": me.name }
        var message = makeMessage(placeholder, true, me.name, me.uid)
        message.status = "uploading"
        message.localPath = path
        addMessage(id, message)
        uploads[uuid] = { "conversation": id, "msgType": msgType, "lastActivity": Date.now(), "path": path }
        uploads = uploads
        backend.upload.start(oaUrl("/upload", { "kind": kind }), path, sessionId, uuid)
    }

    function onUploadProgress(sent, total, uid) {
        var upload = uploads[uid]
        if (!upload)
            return
        upload.lastActivity = Date.now()
        updateMessage(upload.conversation, uid, { "progress": total > 0 ? sent / total : 0 })
    }

    function onUploadReply(msgType, code, text, uid) {
        var upload = uploads[uid]
        if (!upload)
            return
        delete uploads[uid]
        uploads = uploads
        // The reply decides what was stored: a picture the server cannot read comes back as a file.
        var kind = msgType
        var data = Logic.uploadData(text, kind)
        if (data.length === 0 || !imConnected) {
            updateMessage(upload.conversation, uid, { "status": "failed" })
            return
        }
        var parsed = JSON.parse(data)
        updateMessage(upload.conversation, uid, {
            "status": "", "progress": 1, "type": kind, "fileName": parsed.file_name, "fileSize": parsed.file_size,
            "fileUrl": parsed.file_url, "imgWidth": parsed.file_width || 0, "imgHeight": parsed.file_height || 0,
            "voiceTime": parsed.voice_time || 0
        })
        sendPayload(upload.conversation, kind, data, uid)
        conversationItems = Logic.withMessage(conversationItems,
                                              Logic.entry(upload.conversation, isGroup(upload.conversation) ? "group" : "user", "",
                                                          Logic.preview(kind, parsed), now(), 0),
                                              false, openConversation)
        rebuildConversations()
    }

    // ---- downloads ----------------------------------------------------------------------------------

    property var downloadQueue: []
    property var currentDownload: null

    function cacheFolder(type) {
        if (!backend.download)
            return ""
        var folder = String(backend.download.strGetFilePath(String(type)))
        if (folder.length > 0 && backend.download.isDirExist(folder))
            return folder
        return ""
    }

    function fetchPicture(id, message) {
        if (message.mine && message.localPath.length > 0)
            return
        var folder = cacheFolder(Logic.TYPE_IMG)
        var path = Logic.cachePath(folder, message.uuid, message.fileName)
        if (path.length === 0)
            return
        if (backend.fileIo && backend.fileIo.getfilesize && backend.fileIo.getfilesize(path) === 0)
            backend.download.downloadPicture(message.fileUrl, path)
        updateMessage(id, message.uuid, { "localPath": path })
    }

    function onPictureFinished(path, ok) {
        if (ok)
            return
        for (var id in messageStore) {
            var list = messageStore[id]
            for (var i = 0; i < list.length; ++i) {
                if (list[i].localPath === path && !list[i].mine)
                    updateMessage(id, list[i].uuid, { "status": "failed" })
            }
        }
    }

    // Files and voice notes: one download at a time in the back end, so they wait here in turn.
    function fetchFile(id, uuid) {
        var message = findMessage(id, uuid)
        if (!message || !backend.download || message.status === "downloading")
            return
        updateMessage(id, uuid, { "status": "downloading", "progress": 0 })
        downloadQueue.push({ "conversation": id, "uuid": uuid })
        pumpDownloads()
    }

    function pumpDownloads() {
        if (currentDownload)
            return
        var message = null
        // Entries of a session that has since ended have no message any more.
        while (!message && downloadQueue.length > 0) {
            currentDownload = downloadQueue.shift()
            message = findMessage(currentDownload.conversation, currentDownload.uuid)
        }
        if (!message) {
            currentDownload = null
            return
        }
        var type = message.type === Logic.TYPE_VOICE ? "3" : "1"
        backend.download.downloadFile(message.fileUrl, message.fileName, type, String(message.time),
                                      currentDownload.conversation, message.uuid)
    }

    function onDownloadProgress(received, total) {
        if (currentDownload)
            updateMessage(currentDownload.conversation, currentDownload.uuid, { "progress": total > 0 ? received / total : 0 })
    }

    function onDownloadFinished(code, name, jid) {
        if (!currentDownload)
            return
        var done = currentDownload
        currentDownload = null
        var message = findMessage(done.conversation, done.uuid)
        var folder = cacheFolder(message && message.type === Logic.TYPE_VOICE ? Logic.TYPE_VOICE : Logic.TYPE_FILE)
        updateMessage(done.conversation, done.uuid, { "status": "done", "progress": 1, "localPath": folder + Logic.safeFileName(name) })
        if (message && message.type === Logic.TYPE_VOICE)
            playVoice(done.conversation, done.uuid)
        pumpDownloads()
    }

    function onDownloadError() {
        if (!currentDownload)
            return
        updateMessage(currentDownload.conversation, currentDownload.uuid, { "status": "failed" })
        currentDownload = null
        pumpDownloads()
    }

    function openFile(id, uuid, folder) {
        var message = findMessage(id, uuid)
        if (!message || !backend.download)
            return
        if (message.mine && message.localPath.length > 0) {
            backend.download.startSendfileExe(message.localPath, folder)
            return
        }
        var path = cacheFolder(Logic.TYPE_FILE) + message.fileName
        backend.download.startExe("", path, String(message.time), folder, message.uuid)
    }

    function savePicture(id, uuid) {
        var message = findMessage(id, uuid)
        if (!message || !backend.fileIo || message.localPath.length === 0)
            return
        var target = String(backend.fileIo.savePicture(message.fileName))
        if (target.length > 0)
            backend.fileIo.copyFile(message.localPath, target, target.substring(0, target.lastIndexOf("/")))
    }

    // ---- voice notes --------------------------------------------------------------------------------

    property bool recording: false

    function startRecording() {
        if (!backend.voice || recording)
            return
        backend.voice.startRecorder(String(now()) + "_" + me.uid)
        recording = true
    }

    function stopRecording(id, send) {
        if (!backend.voice || !recording)
            return
        recording = false
        var path = String(backend.voice.stopRecorder(send))
        if (send && path.length > 0)
            sendFile(id, path, Logic.TYPE_VOICE)
    }

    function playVoice(id, uuid) {
        var message = findMessage(id, uuid)
        if (!message)
            return
        if (!message.mine && message.status !== "done") {
            fetchFile(id, uuid)
            return
        }
        if (backend.voice && message.localPath.length > 0)
            backend.voice.playVoice(message.localPath)
    }

    // ---- groups -------------------------------------------------------------------------------------

    function loadGroups() {
        groups = parseJson(backend.readSetting("groups", me.account)) || {}
    }

    function rememberGroup(room, name, members) {
        var updated = groups
        updated[room] = { "name": name || room.split("@")[0], "members": members || [] }
        groups = updated
        backend.writeSetting("groups", me.account, JSON.stringify(groups))
    }

    function rejoinGroups() {
        if (!imConnected || !backend.rooms)
            return
        for (var room in groups)
            backend.rooms._bAddGroudRoom(room, Logic.jsonEscape(me.name))
    }

    function createGroup(name, memberIds, memberNames) {
        if (!backend.rooms || !imConnected) {
            notice(qsTr("即时通讯未连接，无法创建群"))
            return
        }
        var title = String(name).trim()
        if (title.length === 0 || memberIds.length === 0)
            return
        backend.rooms.CreateGroupRoom(Logic.jsonEscape(title), Logic.memberList(memberIds),
                                      Logic.jsonEscape(memberNames.join("、")), Logic.jsonEscape(me.name),
                                      Logic.jsonEscape(newUuid()))
    }

    function onGroupCreated(memberIds, room, escapedName, createdAt) {
        var members = String(memberIds).split(",").filter(function (x) { return x.length > 0 })
        var name = Logic.jsonUnescape(escapedName)
        rememberGroup(room, name, members)
        archive(room, Logic.TYPE_GROUPGENERAL, qsTr("%1 创建了群").arg(me.name), newUuid())
        conversationItems = Logic.withMessage(conversationItems, Logic.entry(room, "group", name, "", Number(createdAt), 0),
                                              false, openConversation)
        rebuildConversations()
    }

    function changeMembers(room, ids, names, add) {
        if (!backend.rooms || !groups[room])
            return
        var list = String(ids)
        if (add)
            backend.rooms._vAddGroudUser(list, Logic.jsonEscape(names), room, Logic.jsonEscape(groups[room].name),
                                         Logic.jsonEscape(me.name), Logic.jsonEscape(newUuid()))
        else
            backend.rooms._vDelGroudUser(list, Logic.jsonEscape(names), room, Logic.jsonEscape(groups[room].name),
                                         Logic.jsonEscape(me.name), Logic.jsonEscape(newUuid()))
        var members = groups[room].members.slice()
        list.split(",").forEach(function (uid) {
            if (uid.length === 0)
                return
            var at = members.indexOf(uid)
            if (add && at < 0)
                members.push(uid)
            if (!add && at >= 0)
                members.splice(at, 1)
        })
        rememberGroup(room, groups[room].name, members)
        var text = add ? qsTr("%1 邀请 %2 加入了本群").arg(me.name).arg(names) : qsTr("%1 将 %2 移出了本群").arg(me.name).arg(names)
        archive(room, Logic.TYPE_GROUPGENERAL, text, newUuid(), add ? "" : list)
    }

    // The OA group-administration page in a web window; its answer comes back through the web channel.
    property string adminRoom: ""

    function openGroupAdmin(room, add) {
        if (!backend.webRunPlatform)
            return false
        adminRoom = room
        backend.webRunPlatform._vNewWindows(oaUrl("/pages/groups", { "JSESSIONID1": sessionId, "room": room,
                                                                     "action": add ? "add" : "del" }),
                                            add ? qsTr("添加群成员") : qsTr("移出群成员"), false)
        return true
    }

    // Only the answer to a page this session opened counts; the ids are reduced to "12,34,".
    function onWebCommand(first, second, command) {
        if (adminRoom.length === 0 || (command !== "ADD_GROUPUSER_LIST" && command !== "DEL_GROUPUSER_LIST"))
            return
        var room = adminRoom
        adminRoom = ""
        var ids = Logic.memberList(String(first).split(",").filter(function (id) { return /^[0-9]+$/.test(id) }))
        if (ids.length > 0)
            changeMembers(room, ids, String(second), command === "ADD_GROUPUSER_LIST")
    }

    function openWorkbench() {
        var address = oaUrl("/pages/home", { "JSESSIONID1": sessionId })
        var browser = backend.browserEntry ? backend.browserEntry() : null
        if (browser)
            browser._vNewWindows_ZELKbrowser(address, qsTr("OA 工作台"), false)
        else if (backend.webRunPlatform)
            backend.webRunPlatform._vNewWindows(address, qsTr("OA 工作台"), false)
    }

    // ---- screenshots and version ---------------------------------------------------------------------

    function startScreenshot(id) {
        if (backend.shot)
            backend.shot.startShot(id)
    }

    function onScreenshot(path, id) {
        if (String(path).length > 0 && String(id).length > 0)
            sendFile(String(id), String(path), Logic.TYPE_IMG)
    }

    function checkVersion() {
        if (backend.clientVersion && oaBaseUrl.length > 0)
            backend.clientVersion.getClientversionfromSever(oaUrl("/version"))
    }

    function startUpdate() {
        if (backend.clientVersion && latestVersionUrl.length > 0)
            backend.clientVersion.openIpdatapress(latestVersionUrl, latestVersion)
    }

    // ---- wiring -------------------------------------------------------------------------------------

    Component.onCompleted: {
        var b = backend
        if (b.imLogin) {
            b.imLogin.sigGetConReason.connect(onConReason)
            b.imLogin.sigGetLoginTime.connect(function (time) { session.loginTime = String(time) })
            b.imLogin.sigGetHeartBeatCount.connect(function (sent, lost) {
                session.heartbeats = sent
                session.heartbeatsLost = lost
            })
            b.imLogin.sigAddReconnectionNum.connect(function () { session.reconnections += 1 })
        }
        if (b.single)
            b.single.getSingleMsg.connect(onSingleMessage)
        if (b.rooms) {
            b.rooms._sig_appendGroudMsg.connect(onGroupMessage)
            b.rooms._sig_cteatGroudObj.connect(onGroupCreated)
        }
        if (b.upload) {
            b.upload.sigReplyMessage.connect(onUploadReply)
            b.upload.sigSendFileData.connect(onUploadProgress)
        }
        if (b.download) {
            b.download.signalDownloadProcess.connect(onDownloadProgress)
            b.download.signalReplyFinished.connect(onDownloadFinished)
            b.download.signalDownloadError.connect(onDownloadError)
            b.download.signalPictureFinished.connect(onPictureFinished)
        }
        if (b.userInfo)
            b.userInfo.sigReplyMessage.connect(infoReply)
        if (b.archiveFetch)
            b.archiveFetch.sigReplyMessage.connect(historyReply)
        if (b.conversations)
            b.conversations.sigReplyMessage.connect(onConversationListReply)
        if (b.shot)
            b.shot.finishPixmap.connect(onScreenshot)
        if (b.webRunPlatform)
            b.webRunPlatform._sig_webgetDatal.connect(onWebCommand)
        if (b.clientVersion) {
            b.clientVersion.sigGetVersionSuccess.connect(function (newest, address) {
                session.latestVersion = String(newest)
                session.latestVersionUrl = String(address)
            })
        }
    }
}
