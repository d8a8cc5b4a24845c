import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/NameSearch.js" as Search

TestCase {
    name: "NameSearch"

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
