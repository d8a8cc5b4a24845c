import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/OaLinks.js" as OaLinks

TestCase {
    name: "OaLinks"

    function test_isOaPage_data() {
        var oa = "http://oa.example:8080"
        return [
            { tag: "page of the server", address: "http://oa.example:8080/notice/1", oa: oa, page: true },
            { tag: "host in capitals", address: "http://OA.example:8080/x", oa: oa, page: true },
            { tag: "default port written", address: "http://oa.example/x", oa: "http://oa.example", page: true },
            { tag: "other port", address: "http://oa.example:8081/x", oa: oa, page: false },
            { tag: "other scheme", address: "https://oa.example:8080/x", oa: oa, page: false },
            { tag: "look-alike host", address: "http://oa.example.evil:8080/x", oa: oa, page: false },
            { tag: "user part before the host", address: "http://oa.example:8080@evil.example/x", oa: oa, page: false },
            { tag: "no OA server set", address: "http://oa.example:8080/x", oa: "", page: false },
            { tag: "not a web address", address: "file:///etc/passwd", oa: oa, page: false }
        ]
    }

    function test_isOaPage(data) {
        compare(OaLinks.isOaPage(data.address, data.oa), data.page)
    }

    function test_samePage_data() {
        var home = "http://oa.example:8080/pages/home?JSESSIONID1=S"
        return [
            { tag: "bare", address: "http://oa.example:8080/pages/home", same: true },
            { tag: "query and fragment aside", address: "http://OA.example:8080/pages/home?JSESSIONID1=T&x=1#a", same: true },
            { tag: "other page", address: "http://oa.example:8080/pages/homework", same: false },
            { tag: "below it", address: "http://oa.example:8080/pages/home/x", same: false },
            { tag: "other server", address: "http://oa.example:8081/pages/home", same: false },
            { tag: "user part before the host", address: "http://oa.example:8080@evil.example/pages/home", same: false },
            { tag: "not a web address", address: "file:///pages/home", same: false }
        ].map(function (row) { row.page = home; return row })
    }

    function test_samePage(data) {
        compare(OaLinks.samePage(data.address, data.page), data.same)
    }

    function test_withSession_data() {
        return [
            { tag: "no query", address: "http://oa/a", result: "http://oa/a?JSESSIONID1=S1" },
            { tag: "query kept", address: "http://oa/a?x=1&y=2", result: "http://oa/a?x=1&y=2&JSESSIONID1=S1" },
            { tag: "fragment stays last", address: "http://oa/a?x=1#part", result: "http://oa/a?x=1&JSESSIONID1=S1#part" },
            { tag: "their session out", address: "http://oa/a?JSESSIONID1=T&x=1&jsessionid1=U",
              result: "http://oa/a?x=1&JSESSIONID1=S1" },
            { tag: "empty parts dropped", address: "http://oa/a?&x=1&", result: "http://oa/a?x=1&JSESSIONID1=S1" },
            { tag: "similar name kept", address: "http://oa/a?JSESSIONID10=x", result: "http://oa/a?JSESSIONID10=x&JSESSIONID1=S1" }
        ]
    }

    function test_withSession(data) {
        compare(OaLinks.withSession(data.address, "S1"), data.result)
    }
}
