import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/ChatLogic.js" as Logic

TestCase {
    name: "ChatLogic"

    // The one-to-one text payload exactly as the back end concatenates it.
    function backEndTextPayload(data, name, uuid) {
        return '{"type":"text","data":"' + data + '","send_time":"1600000000","name":"' + name + '","uuid":"' + uuid + '"}'
    }

    function test_escapedValuesSurviveThePayload_data() {
        return [
            { tag: "quotes", value: 'say "hi"' },
            { tag: "backslash", value: "C:\\temp\\" },
            { tag: "line breaks and tab", value: "a\nb\r\nc\td" },
            { tag: "nul and control", value: "a\u0000b\u0001c\u001f" },
            { tag: "chinese", value: "你好，世界" },
            { tag: "emoji", value: "😀 ok" },
            { tag: "line separators", value: "x\u2028y\u2029z" },
            { tag: "markup", value: "</script><b>bold</b>" },
            { tag: "closing piece", value: '","uuid":"forged' },
            { tag: "empty", value: "" }
        ]
    }

    function test_escapedValuesSurviveThePayload(row) {
        var escaped = Logic.jsonEscape(row.value)
        var payload = backEndTextPayload(escaped, Logic.jsonEscape(row.value), Logic.jsonEscape(row.value))
        var parsed = JSON.parse(payload)
        compare(parsed.data, row.value)
        compare(parsed.name, row.value)
        compare(parsed.uuid, row.value)
        compare(Object.keys(parsed).length, 5)
        compare(Logic.jsonUnescape(escaped), row.value)
        verify(escaped.indexOf("\n") < 0 && escaped.indexOf("\u2028") < 0)
    }

    function test_uploadReplyMakesPayloadData_data() {
        var url = "http://127.0.0.1:8080/files/ab/x"
        return [
            { tag: "picture", type: Logic.TYPE_IMG,
              reply: JSON.stringify({ status: "ok", file_name: "a.png", file_size: 12, file_url: url, file_height: 30, file_width: 40 }),
              expected: { file_name: "a.png", file_size: 12, file_url: url, file_height: 30, file_width: 40 } },
            { tag: "voice", type: Logic.TYPE_VOICE,
              reply: JSON.stringify({ status: "ok", file_name: "v.wav", file_size: 9, file_url: url, voice_time: 3 }),
              expected: { file_name: "v.wav", file_size: 9, file_url: url, voice_time: 3 } },
            { tag: "file", type: Logic.TYPE_FILE,
              reply: JSON.stringify({ status: "ok", file_name: "r.pdf", file_size: 5, file_url: url, extra: "x" }),
              expected: { file_name: "r.pdf", file_size: 5, file_url: url } },
            { tag: "file name with path and quotes", type: Logic.TYPE_FILE,
              reply: JSON.stringify({ status: "ok", file_name: '../../"evil".txt', file_size: 1, file_url: url }),
              expected: { file_name: "evil.txt", file_size: 1, file_url: url } },
            { tag: "status not ok", type: Logic.TYPE_FILE, reply: JSON.stringify({ status: "OK", file_url: url }), expected: null },
            { tag: "not json", type: Logic.TYPE_FILE, reply: "<html>500</html>", expected: null },
            { tag: "array", type: Logic.TYPE_FILE, reply: "[1,2]", expected: null },
            { tag: "empty", type: Logic.TYPE_FILE, reply: "", expected: null },
            { tag: "script address", type: Logic.TYPE_FILE,
              reply: JSON.stringify({ status: "ok", file_name: "a", file_url: "javascript:alert(1)" }), expected: null },
            { tag: "picture without height", type: Logic.TYPE_IMG,
              reply: JSON.stringify({ status: "ok", file_name: "a.png", file_url: url }), expected: null },
            { tag: "text type", type: Logic.TYPE_TEXT,
              reply: JSON.stringify({ status: "ok", file_name: "a", file_url: url }), expected: null }
        ]
    }

    function test_uploadReplyMakesPayloadData(row) {
        var data = Logic.uploadData(row.reply, row.type)
        if (row.expected === null) {
            compare(data, "")
            return
        }
        compare(JSON.parse(data), row.expected)
        // The raw value goes into the payload unquoted: the whole payload must stay valid JSON.
        var payload = JSON.parse('{"type":"img","data":' + data + ',"send_time":"1","name":"n","uuid":"u"}')
        compare(payload.data.file_url, row.expected.file_url)
    }

    function test_incomingBodies_data() {
        var url = "http://h/f"
        return [
            { tag: "receipt", body: "callbackmsg/1234-abcd", kind: "receipt", uuid: "1234-abcd" },
            { tag: "text", body: JSON.stringify({ type: "text", data: "<b>hi</b>", send_time: "17", name: "A", uuid: "u1" }),
              kind: "message", type: Logic.TYPE_TEXT, data: "<b>hi</b>", uuid: "u1" },
            { tag: "picture", body: JSON.stringify({ type: "img", data: { file_url: url, file_name: "/x/p.png", file_height: 2 }, uuid: "u2" }),
              kind: "message", type: Logic.TYPE_IMG, uuid: "u2" },
            { tag: "picture with script address", body: JSON.stringify({ type: "img", data: { file_url: "file:///etc/passwd" } }), kind: "invalid" },
            { tag: "file without object", body: JSON.stringify({ type: "file", data: "x" }), kind: "invalid" },
            { tag: "unknown type", body: JSON.stringify({ type: "video", data: "x" }), kind: "invalid" },
            { tag: "array", body: "[1]", kind: "invalid" },
            { tag: "broken json", body: '{"type":"text","data":"a"b"}', kind: "invalid" },
            { tag: "empty", body: "", kind: "invalid" }
        ]
    }

    function test_incomingBodies(row) {
        var parsed = Logic.parseIncoming(row.body)
        compare(parsed.kind, row.kind)
        if (row.uuid !== undefined)
            compare(parsed.uuid, row.uuid)
        if (row.type !== undefined)
            compare(parsed.type, row.type)
        if (row.data !== undefined)
            compare(parsed.data, row.data)
        if (row.type === Logic.TYPE_IMG)
            compare(parsed.data.file_name, "p.png")
    }

    // Sizes, sides, durations and times a peer may write: anything not a plausible number reads as unknown (0).
    function test_absurdNumbersReadAsUnknown_data() {
        var big = "9".repeat(400)
        return [
            { tag: "plausible", size: 2048, side: 640, voice: 12.5, time: "1700000000",
              expected: [2048, 640, 12.5, 1700000000] },
            { tag: "negative", size: -1, side: -640, voice: -3, time: "-5", expected: [0, 0, 0, 0] },
            { tag: "2^63", size: 9223372036854775808, side: 9223372036854775808, voice: 9223372036854775808,
              time: "9223372036854775808", expected: [0, 0, 0, 0] },
            { tag: "beyond every number", size: big, side: big, voice: big, time: big, expected: [0, 0, 0, 0] },
            { tag: "not numbers", size: "x", side: { "w": 1 }, voice: [7], time: true, expected: [0, 0, 7, 1] },
            { tag: "largest allowed", size: 9007199254740991, side: 1000000, voice: 86400, time: "4294967295",
              expected: [9007199254740991, 1000000, 86400, 4294967295] },
            { tag: "just beyond", size: 9007199254740993, side: 1000001, voice: 86401, time: "4294967296",
              expected: [0, 0, 0, 0] }
        ]
    }

    function test_absurdNumbersReadAsUnknown(row) {
        var file = { file_url: "http://h/f", file_name: "a.wav", file_size: row.size, file_width: row.side,
                     file_height: row.side, voice_time: row.voice }
        var parsed = Logic.parseIncoming(JSON.stringify({ type: "voice", data: file, send_time: row.time, uuid: "u" }))
        compare(parsed.kind, "message")
        compare([parsed.data.file_size, parsed.data.file_width, parsed.data.voice_time, parsed.sendTime], row.expected)
        compare(parsed.data.file_height, parsed.data.file_width)
        var upload = JSON.parse(Logic.uploadData(JSON.stringify({ status: "ok", file_name: "a.png", file_url: "http://h/f",
                                                                  file_size: row.size, file_width: row.side,
                                                                  file_height: row.side }), Logic.TYPE_IMG))
        compare([upload.file_size, upload.file_width], row.expected.slice(0, 2))
    }

    function test_groupSignalInEitherOrder() {
        var body = '{"type":"text","data":"x"}'
        var routing = "1700000000@conference.h/2pq7/2pq1@h/PC123/id9"
        var forward = Logic.parseGroupSignal(body, routing)
        var backward = Logic.parseGroupSignal(routing, body)
        compare(forward, backward)
        compare(forward.body, body)
        compare(forward.room, "1700000000@conference.h")
        compare(forward.sender, "2pq7")
        compare(Logic.uidOfAccount(forward.sender), "7")
    }

    function test_mergeConversations() {
        var local = [Logic.entry("1", "user", "A", "local newer", 200, 2),
                     Logic.entry("2", "user", "B", "local older", 100, 0),
                     Logic.entry("9", "user", "open", "o", 50, 4)]
        var server = [Logic.entry("2", "user", "B", "server newer", 300, 1),
                      Logic.entry("1", "user", "A", "server older", 150, 3),
                      Logic.entry("r@c", "group", "G", "g", 10, 5),
                      Logic.entry("9", "user", "open", "o", 50, 7)]
        var merged = Logic.mergeConversations(local, server, "9")
        compare(merged.map(function (e) { return e.id }), ["2", "1", "9", "r@c"])
        compare(merged[0].preview, "server newer")
        compare(merged[1].preview, "local newer")
        compare(merged[1].unread, 3)   // the same messages counted by both: the larger count, not the sum
        compare(merged[0].unread, 1)
        compare(merged[2].unread, 0)   // open conversation
        compare(merged[3].unread, 5)
        compare(Logic.totalUnread(merged), 9)
        compare(local[0].unread, 2)    // inputs untouched
    }

    function test_unreadCounts() {
        var list = []
        list = Logic.withMessage(list, Logic.entry("1", "user", "A", "hi", 10, 0), true, "")
        list = Logic.withMessage(list, Logic.entry("1", "user", "", "again", 11, 0), true, "")
        list = Logic.withMessage(list, Logic.entry("2", "user", "B", "mine", 12, 0), false, "")
        compare(list.length, 2)
        compare(list[0].id, "2")
        compare(list[0].unread, 0)
        compare(list[1].unread, 2)
        compare(list[1].name, "A")
        compare(list[1].preview, "again")
        list = Logic.withMessage(list, Logic.entry("1", "user", "", "late", 5, 0), true, "")
        compare(list[1].preview, "again")  // an older message does not replace the preview
        compare(list[1].unread, 3)
        list = Logic.withMessage(list, Logic.entry("1", "user", "", "seen", 20, 0), true, "1")
        compare(list[0].id, "1")
        compare(list[0].unread, 0)
        list = Logic.markRead(Logic.withMessage(list, Logic.entry("2", "user", "", "x", 30, 0), true, ""), "2")
        compare(Logic.totalUnread(list), 0)
    }

    function test_cachePathStaysInsideTheFolder_data() {
        return [
            { tag: "plain", folder: "/c/img/2024-01/", uuid: "ab-12", name: "p.png", expected: "/c/img/2024-01/ab-12_p.png" },
            { tag: "climbing", folder: "/c/", uuid: "u", name: "../../etc/passwd", expected: "/c/u_passwd" },
            { tag: "windows path", folder: "/c/", uuid: "u", name: "C:\\x\\a.txt", expected: "/c/u_a.txt" },
            { tag: "hidden", folder: "/c/", uuid: "u", name: ".bashrc", expected: "/c/u_bashrc" },
            { tag: "hostile uuid", folder: "/c/", uuid: "../x/y", name: "a", expected: "/c/xy_a" },
            { tag: "uuid of a thousand characters", folder: "/c/", uuid: "u".repeat(1000), name: "a",
              expected: "/c/" + "u".repeat(64) + "_a" },
            { tag: "nothing left", folder: "/c/", uuid: "", name: "..", expected: "/c/file" },
            { tag: "folder without slash", folder: "/c", uuid: "u", name: "a", expected: "" },
            { tag: "no folder", folder: "", uuid: "u", name: "a", expected: "" }
        ]
    }

    function test_cachePathStaysInsideTheFolder(row) {
        compare(Logic.cachePath(row.folder, row.uuid, row.name), row.expected)
    }

    function test_fileNamesLoseBidiControls_data() {
        return [
            { tag: "right-to-left override", name: "invoice\u202efdp.exe", expected: "invoicefdp.exe" },
            { tag: "every embedding and override", name: "a\u202ab\u202bc\u202cd\u202de\u202e.txt", expected: "abcde.txt" },
            { tag: "isolates", name: "\u2066x\u2067y\u2068z\u2069.pdf", expected: "xyz.pdf" },
            { tag: "marks", name: "r\u200el\u200fa\u061c.doc", expected: "rla.doc" },
            { tag: "inside a path", name: "../\u202e/../evil\u202egpj.exe", expected: "evilgpj.exe" },
            { tag: "only controls", name: "\u202e\u2066", expected: "file" },
            { tag: "arabic and hebrew letters stay", name: "\u0627\u05d0.txt", expected: "\u0627\u05d0.txt" },
            { tag: "joiners stay", name: "a\u200db.txt", expected: "a\u200db.txt" }
        ]
    }

    function test_fileNamesLoseBidiControls(row) {
        compare(Logic.safeFileName(row.name), row.expected)
        compare(Logic.cachePath("/c/", "u", row.name), "/c/u_" + row.expected)
    }

    function test_picturesFetchedWithoutClickOnlyFromTheOaServer_data() {
        var oa = "http://oa.example:8080"
        return [
            { tag: "oa server", url: "http://oa.example:8080/files/p.png", base: oa, expected: true },
            { tag: "letter case of the host", url: "http://OA.Example:8080/p.png", base: oa, expected: true },
            { tag: "default port written", url: "http://oa.example/p.png", base: "http://oa.example:80", expected: true },
            { tag: "https default port", url: "https://oa.example:443/p", base: "https://oa.example", expected: true },
            { tag: "query only", url: "http://oa.example:8080?f=1", base: oa, expected: true },
            { tag: "other port", url: "http://oa.example:8081/p.png", base: oa, expected: false },
            { tag: "default port elsewhere", url: "http://oa.example/p.png", base: oa, expected: false },
            { tag: "other scheme", url: "https://oa.example:8080/p.png", base: oa, expected: false },
            { tag: "other host", url: "http://evil.example:8080/p.png", base: oa, expected: false },
            { tag: "internal address", url: "http://10.0.0.1:8080/admin", base: oa, expected: false },
            { tag: "host as a prefix", url: "http://oa.example.evil:8080/p", base: oa, expected: false },
            { tag: "oa host as user info", url: "http://oa.example:8080@evil.example/p", base: oa, expected: false },
            { tag: "oa host in the path", url: "http://evil.example/http://oa.example:8080/p", base: oa, expected: false },
            { tag: "local file", url: "file:///etc/passwd", base: oa, expected: false },
            { tag: "no oa server known", url: "http://oa.example:8080/p", base: "", expected: false },
            { tag: "not a text", url: undefined, base: oa, expected: false }
        ]
    }

    function test_picturesFetchedWithoutClickOnlyFromTheOaServer(row) {
        compare(Logic.fetchesWithoutClick(row.url, row.base), row.expected)
    }

    function test_hexOfTexts_data() {
        return [
            { tag: "ascii", text: "ABC", hex: "414243" },
            { tag: "chinese", text: "你好", hex: "e4bda0e5a5bd" },
            { tag: "emoji", text: "😀", hex: "f09f9880" },
            { tag: "lone surrogate", text: "\ud800", hex: "efbfbd" },
            { tag: "empty", text: "", hex: "" }
        ]
    }

    function test_hexOfTexts(row) {
        compare(Logic.hexFromText(row.text), row.hex)
    }

    function test_fileSizes_data() {
        return [
            { tag: "nothing", bytes: 0, text: "0 B" },
            { tag: "not a number", bytes: "x", text: "0 B" },
            { tag: "bytes", bytes: 1023, text: "1023 B" },
            { tag: "kilobytes", bytes: 1024, text: "1.0 KB" },
            { tag: "megabytes", bytes: 400000000, text: "381.5 MB" },
            { tag: "just under a gigabyte", bytes: 1024 * 1024 * 1024 - 1, text: "1024.0 MB" },
            { tag: "gigabytes", bytes: 5 * 1024 * 1024 * 1024, text: "5.00 GB" }
        ]
    }

    function test_fileSizes(row) {
        compare(Logic.formatSize(row.bytes), row.text)
    }

    function test_retryPauseGrows() {
        compare([0, 1, 2, 3, 4, 10].map(Logic.retryDelay), [10, 20, 40, 60, 60, 60])
    }

    function test_addressesAndVersions() {
        compare(Logic.oaBase("oa.example:8080/"), "http://oa.example:8080")
        compare(Logic.oaBase(" https://oa.example "), "https://oa.example")
        compare(Logic.oaBase(""), "")
        compare(Logic.url("http://h", "/login", { user: "a b&c", password: "p=1?" }),
                "http://h/login?user=a%20b%26c&password=p%3D1%3F")
        compare(Logic.compareVersions("2020.01.15.1", "2020.01.15.1"), 0)
        compare(Logic.compareVersions("2020.01.15.2", "2020.01.15.1"), 1)
        compare(Logic.compareVersions("2020.1.9", "2020.01.15.1"), -1)
        compare(Logic.memberList(["12", "34"]), "12,34,")
        compare(Logic.memberList(["1,2", "x3"]), "12,3,")
    }
}
