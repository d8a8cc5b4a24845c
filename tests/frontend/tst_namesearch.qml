import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/NameSearch.js" as Search

TestCase {
    name: "NameSearch"

    function test_matches_data() {
        return [
            { tag: "empty query shows all", name: "张三", initials: "zs", query: "", ok: true },
            { tag: "part of the name", name: "项目组讨论", initials: "xmztl", query: "组讨", ok: true },
            { tag: "latin any case", name: "Alice Wong", initials: "alicewong", query: "WONG", ok: true },
            { tag: "spaces ignored", name: "Alice Wong", initials: "", query: "ce w", ok: true },
            { tag: "initials from the start", name: "张三丰", initials: "zsf", query: "zs", ok: true },
            { tag: "initials upper case", name: "张三丰", initials: "zsf", query: "ZS", ok: true },
            { tag: "initials not in the middle", name: "张三丰", initials: "zsf", query: "sf", ok: false },
            { tag: "no match", name: "李四", initials: "ls", query: "王", ok: false },
            { tag: "chinese query not against initials", name: "李四", initials: "ls", query: "张", ok: false },
            { tag: "regex characters are text", name: "a.b", initials: "", query: ".*", ok: false }
        ]
    }

    function test_matches(row) {
        compare(Search.matches(row.name, row.initials, row.query), row.ok)
    }

    function test_hitsAndJumps() {
        var texts = ["Hello", "nothing", "say hello", "HELLO again"]
        compare(Search.hits(texts, "hello"), [0, 2, 3])
        compare(Search.hits(texts, ""), [])
        compare(Search.hits(texts, "zzz"), [])
        var hits = Search.hits(texts, "hello")
        compare(Search.nextHit(hits, -1, true), 3)
        compare(Search.nextHit(hits, 3, true), 2)
        compare(Search.nextHit(hits, 0, true), 3)
        compare(Search.nextHit(hits, 3, false), 0)
        compare(Search.nextHit([], 0, true), -1)
    }
}
