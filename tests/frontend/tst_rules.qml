import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/Drafts.js" as Drafts
import "../../qml/logic/Status.js" as Status
import "../../qml/logic/Messages.js" as Messages
import "../../qml/logic/OaSession.js" as OaSession

TestCase {
    name: "Rules"

    // Steps of one composer moving between conversations: [conversation left, its text] each.
    function test_drafts_data() {
        return [
            { tag: "kept while away", steps: [["a", "hello"], ["b", ""]], expected: { "a": "hello" } },
            { tag: "one per conversation", steps: [["a", "to a"], ["b", "to b"]], expected: { "a": "to a", "b": "to b" } },
            { tag: "replaced when edited", steps: [["a", "first"], ["a", "second"]], expected: { "a": "second" } },
            { tag: "emptied composer keeps none", steps: [["a", "x"], ["a", ""]], expected: {} },
            { tag: "spaces are a draft", steps: [["a", "  "]], expected: { "a": "  " } },
            { tag: "no conversation", steps: [["", "lost"]], expected: {} },
            { tag: "markup kept as typed", steps: [["7", "<b>x</b>"]], expected: { "7": "<b>x</b>" } }
        ]
    }

    function test_drafts(row) {
        var drafts = {}
        for (var i = 0; i < row.steps.length; ++i) {
            var before = drafts
            drafts = Drafts.keep(drafts, row.steps[i][0], row.steps[i][1])
            verify(before !== drafts, "a new object each time")
        }
        compare(drafts, row.expected)
        for (var id in row.expected)
            compare(Drafts.draftOf(drafts, id), row.expected[id])
        compare(Drafts.draftOf(drafts, "never opened"), "")
    }

    function connection(values) {
        var result = { "connected": false, "wantOnline": true, "connecting": false, "retrySeconds": 0, "problem": "" }
        for (var key in values)
            result[key] = values[key]
        return result
    }

    function test_status_data() {
        return [
            { tag: "online", im: { connected: true }, kind: "online", seconds: 0, now: false },
            { tag: "online while a stale timer runs", im: { connected: true, retrySeconds: 8 }, kind: "online", seconds: 0, now: false },
            { tag: "logged out", im: { wantOnline: false, retrySeconds: 5 }, kind: "offline", seconds: 0, now: false },
            { tag: "first attempt on its way", im: { connecting: true, retrySeconds: 10 }, kind: "connecting", seconds: 0, now: false },
            { tag: "waiting for the next attempt", im: { retrySeconds: 17 }, kind: "retry", seconds: 17, now: true },
            { tag: "countdown at its end", im: { retrySeconds: 0 }, kind: "connecting", seconds: 0, now: false },
            { tag: "no IM back end", im: { problem: "unavailable" }, kind: "unavailable", seconds: 0, now: false },
            { tag: "no IM address", im: { problem: "unresolved", retrySeconds: 3 }, kind: "unresolved", seconds: 0, now: false }
        ]
    }

    function test_status(row) {
        var status = Status.of(connection(row.im))
        compare(status.kind, row.kind)
        compare(status.seconds, row.seconds)
        compare(Status.canRetryNow(status), row.now)
    }

    // Every record has every role with its type: a ListModel never meets an undefined member.
    function test_messageRecordsHaveEveryRole_data() {
        return [
            { tag: "text", parsed: { type: 0, data: "hi", sendTime: 5, uuid: "u" } },
            { tag: "file without sizes", parsed: { type: 1, data: { file_name: "a", file_url: "http://h/a" }, sendTime: 5, uuid: "u" } },
            { tag: "nothing known", parsed: {} },
            { tag: "null data", parsed: { type: 2, data: null } }
        ]
    }

    function test_messageRecordsHaveEveryRole(row) {
        var message = Messages.make(row.parsed, false, undefined, null)
        compare(Object.keys(message).sort(), Messages.roles.slice().sort())
        for (var i = 0; i < Messages.roles.length; ++i)
            verify(message[Messages.roles[i]] !== undefined && message[Messages.roles[i]] !== null, Messages.roles[i])
        compare(typeof message.fileSize, "number")
        compare(typeof message.text, "string")
    }

    function test_noticesReadAsTheBackEndSendsThem() {
        compare(Messages.addedNotice("张三", "李四、王五"), "张三邀请李四、王五加入了本群")
        compare(Messages.removedNotice("张三", "李四"), "张三将李四移出了本群")
    }

    function test_whatCanBeSentAgain_data() {
        var own = { mine: true, type: 2, status: "failed", fileUrl: "", localPath: "/tmp/a.png" }
        function with_(changes) {
            var m = {}
            for (var k in own) m[k] = own[k]
            for (var c in changes) m[c] = changes[c]
            return m
        }
        return [
            { tag: "own picture, upload failed", message: own, notSent: true, resend: true },
            { tag: "own file, upload cancelled", message: with_({ type: 1, status: "cancelled" }), notSent: true, resend: true },
            { tag: "own voice note, upload failed", message: with_({ type: 3 }), notSent: true, resend: true },
            { tag: "own text not sent", message: with_({ type: 0, localPath: "" }), notSent: true, resend: false },
            { tag: "sent, its copy failed to load", message: with_({ fileUrl: "http://oa/files/a" }), notSent: false, resend: false },
            { tag: "someone else's failed download", message: with_({ mine: false }), notSent: false, resend: false },
            { tag: "uploading", message: with_({ status: "uploading" }), notSent: false, resend: false },
            { tag: "nothing left to send", message: with_({ localPath: "" }), notSent: true, resend: false }
        ]
    }

    function test_whatCanBeSentAgain(row) {
        compare(Messages.notSent(row.message), row.notSent)
        compare(Messages.canResend(row.message), row.resend)
    }

    // Only the server's own word on a lost session counts; other refusals and failures do not.
    function test_oaSessionExpired_data() {
        return [
            { tag: "server's answer", text: '{"flag":false,"msg":"会话已失效，请重新登录"}', expired: true },
            { tag: "other wording after it", text: '{"msg":"会话已失效","flag":false}', expired: true },
            { tag: "another refusal", text: '{"flag":false,"msg":"用户不存在"}', expired: false },
            { tag: "success saying it", text: '{"flag":true,"msg":"会话已失效"}', expired: false },
            { tag: "flag as text", text: '{"flag":"false","msg":"会话已失效"}', expired: false },
            { tag: "words inside another message", text: '{"flag":false,"msg":"签名：会话已失效"}', expired: false },
            { tag: "html page", text: "<h1>会话已失效</h1>", expired: false },
            { tag: "array", text: '[{"flag":false,"msg":"会话已失效"}]', expired: false },
            { tag: "empty", text: "", expired: false },
            { tag: "null", text: "null", expired: false }
        ]
    }

    function test_oaSessionExpired(row) {
        compare(OaSession.expired(row.text), row.expired)
    }

    function test_oaSessionRenewPause_data() {
        return [
            { tag: "first at once", attempt: 1, pause: 0 },
            { tag: "second", attempt: 2, pause: 2000 },
            { tag: "third doubles", attempt: 3, pause: 4000 },
            { tag: "fourth", attempt: 4, pause: 8000 },
            { tag: "capped", attempt: 9, pause: 30000 }
        ]
    }

    function test_oaSessionRenewPause(row) {
        compare(OaSession.renewPause(row.attempt, 2000, 30000), row.pause)
    }
}
