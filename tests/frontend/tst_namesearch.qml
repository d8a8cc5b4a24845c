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

    function test_rank_data() {
        return [
            { tag: "whole name", name: "用户5", initials: "yh5", query: "用户5", rank: 0 },
            { tag: "whole initials", name: "用户5", initials: "yh5", query: "yh5", rank: 0 },
            { tag: "start of the initials", name: "用户599", initials: "yh599", query: "yh5", rank: 1 },
            { tag: "start of the name", name: "用户599", initials: "yh599", query: "用户5", rank: 1 },
            { tag: "inside the name", name: "产品用户组", initials: "cpyhz", query: "用户", rank: 2 },
            { tag: "initials inside count not", name: "张三丰", initials: "zsf", query: "sf", rank: -1 },
            { tag: "whole latin name, any case", name: "Alice", initials: "alice", query: "ALICE", rank: 0 }
        ]
    }

    function test_rank(row) {
        compare(Search.rank(row.name, row.initials, row.query), row.rank)
    }

    // "yh5" among many generated users: 用户5 first, then the shorter names that start so, then the rest.
    function test_ranked() {
        var names = ["产品用户5组", "用户599", "用户50", "用户5", "用户15", "用户500"]
        var entries = names.map(function (name) { return { "name": name } })
        function initialsOf(name) {
            return name.replace("产品", "cp").replace("用户", "yh").replace("组", "z")
        }
        compare(Search.ranked(entries, "yh5", initialsOf, 10).map(function (e) { return e.name }),
                ["用户5", "用户50", "用户599", "用户500"])
        compare(Search.ranked(entries, "用户5", initialsOf, 10).map(function (e) { return e.name }),
                ["用户5", "用户50", "用户599", "用户500", "产品用户5组"])
        compare(Search.ranked(entries, "用户5", initialsOf, 2).map(function (e) { return e.name }), ["用户5", "用户50"])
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
