import QtQuick 2.15

// The OA user list and the own signature, through the user-information object (one request at a time).
QtObject {
    id: contacts

    property var backend
    property var account

    // uid, name, department, signature
    property ListModel model: ListModel {}
    // uid -> row
    property var rows: ({})

    signal changed()
    signal notice(string text)

    property RequestQueue requests: RequestQueue {}

    function request(url, flag, handler, isSignature) {
        var sessionId = account.sessionId
        requests.push({
            "start": function () {
                if (!backend.userInfo || account.sessionId !== sessionId)
                    return false
                if (isSignature)
                    backend.userInfo.sendSignatureToServer(url, sessionId, flag)
                else
                    backend.userInfo.getUserInfo(sessionId, url, flag)
                return true
            },
            "done": function (text) {
                if (account.sessionId === sessionId)
                    handler(text === null ? null : account.parseJson(text))
            }
        })
    }

    function refresh() {
        request(account.oaUrl("/users"), 3, function (reply) {
            if (!reply || !Array.isArray(reply.users))
                return
            model.clear()
            var index = {}
            for (var i = 0; i < reply.users.length; ++i) {
                var user = reply.users[i]
                var uid = String(user.uid)
                if (uid === account.me.uid || index[uid] !== undefined)
                    continue
                index[uid] = model.count
                model.append({ "uid": uid, "name": String(user.name || user.uid),
                               "department": String(user.department || ""),
                               "signature": String(user.signature || "") })
            }
            rows = index
            changed()
        })
    }

    function nameOf(uid) {
        var row = rows[uid]
        return row === undefined ? "" : model.get(row).name
    }

    function setSignature(text) {
        request(account.oaUrl("/signature", { "text": text }), 2, function (reply) {
            if (reply && reply.flag === true) {
                account.setOwnSignature(reply.signature !== undefined ? reply.signature : text)
                notice(qsTr("个性签名已保存"))
            } else {
                notice(reply && reply.msg ? String(reply.msg) : qsTr("个性签名保存失败"))
            }
        }, true)
    }

    function clear() {
        requests.dropPending()
        model.clear()
        rows = ({})
    }

    property Connections replies: Connections {
        target: contacts.backend ? contacts.backend.userInfo : null
        ignoreUnknownSignals: true
        function onSigReplyMessage(text) { contacts.requests.finish(String(text)) }
    }
}
