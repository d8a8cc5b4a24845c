import QtQuick 2.15

// The OA user list and the own signature, through the user-information object (one request at a time).
QtObject {
    id: contacts

    property var backend
    property var account

    // uid, name, login, department, signature
    property ListModel model: ListModel {}
    // uid -> row
    property var rows: ({})

    signal changed()
    signal notice(string text)

    property RequestQueue requests: RequestQueue {}

    // repeated: the request is the repetition after a renewed session, which is not repeated again.
    function request(url, flag, handler, isSignature, repeated) {
        var generation = account.generation
        var sentWith = ""
        requests.push({
            "start": function () {
                if (!backend.userInfo || account.generation !== generation)
                    return false
                sentWith = account.sessionId
                if (isSignature)
                    backend.userInfo.sendSignatureToServer(url, sentWith, flag)
                else
                    backend.userInfo.getUserInfo(sentWith, url, flag)
                return true
            },
            "done": function (text) {
                if (account.generation !== generation)
                    return
                var again = repeated ? null : function () { contacts.request(url, flag, handler, isSignature, true) }
                if (account.acceptReply(sentWith, text, again, function () { handler(null) }))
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
                model.append({ "uid": uid, "name": String(user.name || user.uid), "login": String(user.login || ""),
                               "department": String(user.department || ""),
                               "signature": String(user.signature || "") })
            }
            rows = index
            changed()
        })
    }

    // Asks the server about the own user, so that a lost session is renewed first; then done(), unless
    // the session could not be renewed.
    function withLiveSession(done) {
        if (!backend.userInfo) {
            done()
            return
        }
        var generation = account.generation
        request(account.oaUrl("/userinfo", { "uid": account.me.uid }), 4, function () {
            if (account.generation === generation && account.sessionProblem.length === 0)
                done()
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
