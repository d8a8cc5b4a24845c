import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/UnreadLogic.js" as Unread

TestCase {
    name: "UnreadLogic"

    // Steps: "im C U" a message U of conversation C over IM (live or offline; "-" for no uuid);
    // "list C N U,V" the conversation list's entry (N unread, naming U and V; "-" names none, "" an empty
    // list); "open C" the user opens C (its archive shows U with "archive C U"); "close".
    // markers: the read markers the front end posts, as "C" or "C U".
    function run(steps) {
        var state = Unread.create()
        var openId = ""
        var markers = []
        function mark(id, uuid) {
            var params = Unread.readMarker(id, uuid)
            markers.push(params.with + (params.uuid !== undefined ? " " + params.uuid : ""))
        }
        for (var i = 0; i < steps.length; ++i) {
            var words = steps[i].split(" ")
            if (words[0] === "im") {
                var uuid = words[2] === "-" ? "" : words[2]
                state = Unread.received(state, words[1], uuid, openId)
                if (words[1] === openId && uuid.length > 0)
                    mark(words[1], uuid)
            } else if (words[0] === "list") {
                var named = words[3] === "-" ? undefined : (words[3] ? words[3].split(",") : [])
                state = Unread.listed(state, words[1], Number(words[2]), named, openId)
            } else if (words[0] === "open") {
                openId = words[1]
                state = Unread.opened(state, openId)
                mark(openId, "")
            } else if (words[0] === "archive") {
                state = Unread.seen(state, words[1], words[2])
            } else if (words[0] === "close") {
                openId = ""
            } else {
                fail("unknown step " + steps[i])
            }
        }
        return { "state": state, "markers": markers }
    }

    function test_aMessageCountsOnce_data() {
        return [
            { tag: "offline delivery after the list", steps: ["list 1 1 a", "im 1 a"], counts: { "1": 1 } },
            { tag: "offline delivery before the list", steps: ["im 1 a", "list 1 1 a"], counts: { "1": 1 } },
            { tag: "list asked again", steps: ["list 1 1 a", "im 1 a", "list 1 1 a"], counts: { "1": 1 } },
            { tag: "live message after the list", steps: ["list 1 1 a", "im 1 b"], counts: { "1": 2 } },
            { tag: "same message twice over IM", steps: ["im 1 a", "im 1 a"], counts: { "1": 1 } },
            { tag: "server counting without names, offline after",
              steps: ["list 1 1 -", "im 1 a"], counts: { "1": 1 } },
            { tag: "server counting without names, then a new one",
              steps: ["list 1 1 -", "im 1 a", "im 1 b"], counts: { "1": 2 } },
            { tag: "server counting without names, after IM",
              steps: ["im 1 a", "im 1 b", "list 1 2 -"], counts: { "1": 2 } },
            { tag: "server counting more than it names", steps: ["list 1 3 b,c", "im 1 c"], counts: { "1": 3 } },
            { tag: "not yet archived stays unread", steps: ["im 1 a", "list 1 0 "], counts: { "1": 1 } },
            { tag: "messages without uuid", steps: ["im 1 -", "im 1 -"], counts: { "1": 2 } },
            { tag: "conversations apart", steps: ["im 1 a", "im room b", "list 2 1 c"],
              counts: { "1": 1, "room": 1, "2": 1 }, total: 3 }
        ]
    }

    function test_aMessageCountsOnce(row) {
        var result = run(row.steps)
        var expectedTotal = 0
        for (var id in row.counts) {
            compare(Unread.count(result.state, id), row.counts[id], id)
            expectedTotal += row.counts[id]
        }
        compare(Unread.total(result.state), row.total !== undefined ? row.total : expectedTotal)
        compare(result.markers, [])
    }

    function test_seenMessagesAreReadAndMarked_data() {
        return [
            { tag: "arrives while open", steps: ["open 1", "im 1 a"], counts: { "1": 0 }, markers: ["1", "1 a"] },
            { tag: "stale list after closing", steps: ["open 1", "im 1 a", "close", "list 1 1 a"],
              counts: { "1": 0 }, markers: ["1", "1 a"] },
            { tag: "offline copy of a seen one", steps: ["open 1", "im 1 a", "close", "im 1 a"],
              counts: { "1": 0 }, markers: ["1", "1 a"] },
            { tag: "opening reads what was counted", steps: ["list 1 2 a,b", "im 1 c", "open 1"],
              counts: { "1": 0 }, markers: ["1"] },
            { tag: "archive shown on opening", steps: ["open 1", "archive 1 a", "close", "list 1 1 a", "im 1 a"],
              counts: { "1": 0 }, markers: ["1"] },
            { tag: "list of the open conversation", steps: ["open 1", "list 1 2 a,b"],
              counts: { "1": 0 }, markers: ["1"] },
            { tag: "new message after closing", steps: ["open 1", "im 1 a", "close", "im 1 b"],
              counts: { "1": 1 }, markers: ["1", "1 a"] },
            { tag: "another conversation open", steps: ["open 2", "im 1 a", "list 1 1 a"],
              counts: { "1": 1, "2": 0 }, markers: ["2"] },
            { tag: "no uuid, nothing to mark", steps: ["open 1", "im 1 -"], counts: { "1": 0 }, markers: ["1"] }
        ]
    }

    function test_seenMessagesAreReadAndMarked(row) {
        var result = run(row.steps)
        for (var id in row.counts)
            compare(Unread.count(result.state, id), row.counts[id], id)
        compare(result.markers, row.markers)
    }

    // A page of the archive marks its messages read at once, as one by one would.
    function test_aPageSeenAtOnceIsReadLikeOneByOne() {
        var state = Unread.create()
        var uuids = ["a", "b", "c", "d"]
        for (var i = 0; i < uuids.length; ++i)
            state = Unread.received(state, "1", uuids[i], "")
        state = Unread.received(state, "2", "x", "")
        var single = state
        single = Unread.seen(single, "1", "a")
        single = Unread.seen(single, "1", "c")
        var page = Unread.seenAll(state, "1", ["a", "c", ""])
        compare(Unread.count(page, "1"), 2)
        compare(Unread.count(page, "1"), Unread.count(single, "1"))
        compare(Unread.count(page, "2"), 1)
        verify(Unread.isRead(page, "a") && Unread.isRead(page, "c"))
        verify(!Unread.isRead(page, "b") && !Unread.isRead(page, ""))
        compare(Unread.count(state, "1"), 4)
    }

    function test_stateIsAValue() {
        var before = Unread.received(Unread.create(), "1", "a", "")
        var after = Unread.opened(before, "1")
        compare(Unread.count(before, "1"), 1)
        verify(!Unread.isRead(before, "a"))
        compare(Unread.count(after, "1"), 0)
        verify(Unread.isRead(after, "a"))
    }

    function test_readUuidsAreBounded() {
        var state = Unread.create()
        for (var i = 0; i <= Unread.READ_LIMIT; ++i)
            state = Unread.received(state, "1", "u" + i, "")
        state = Unread.opened(state, "1")
        compare(state.readOrder.length, Unread.READ_LIMIT)
        verify(!Unread.isRead(state, "u0"))
        verify(Unread.isRead(state, "u" + Unread.READ_LIMIT))
    }

    // The whole conversation list at once counts as its entries one after the other.
    function test_listedAllIsListedForEach_data() {
        return [
            { tag: "several", items: [["1", 2, ["a", "b"]], ["2", 1, ["c"]], ["3", 4, undefined]], open: "" },
            { tag: "open conversation among them", items: [["1", 2, ["a", "b"]], ["2", 3, ["c"]]], open: "2" },
            { tag: "same conversation twice", items: [["1", 2, ["a", "b"]], ["1", 3, ["b", "d"]]], open: "" },
            { tag: "after messages over IM", items: [["1", 3, ["x", "y"]], ["9", 1, []]], open: "", im: ["1 x", "9 z"] }
        ]
    }

    function test_listedAllIsListedForEach(row) {
        var start = Unread.create()
        var ims = row.im || []
        for (var m = 0; m < ims.length; ++m)
            start = Unread.received(start, ims[m].split(" ")[0], ims[m].split(" ")[1], row.open)
        var oneByOne = start
        var items = []
        for (var i = 0; i < row.items.length; ++i) {
            var item = row.items[i]
            oneByOne = Unread.listed(oneByOne, item[0], item[1], item[2], row.open)
            items.push({ "id": item[0], "count": item[1], "uuids": item[2] })
        }
        var atOnce = Unread.listedAll(start, items, row.open)
        compare(atOnce, oneByOne)
        compare(Unread.total(start), ims.length)
    }

    // What a broken or hostile server may list: counts beyond reason and names without end are cut.
    function test_serverListIsBounded_data() {
        var many = []
        for (var i = 0; i < 20000; ++i)
            many.push("m" + i)
        return [
            { tag: "count beyond every number", count: 1e308, uuids: [], expected: Unread.COUNT_LIMIT, named: 0 },
            { tag: "infinite count", count: Infinity, uuids: [], expected: Unread.COUNT_LIMIT, named: 0 },
            { tag: "negative count", count: -5, uuids: [], expected: 0, named: 0 },
            { tag: "count of the wrong type", count: { "n": 3 }, uuids: ["a"], expected: 1, named: 1 },
            { tag: "names of the wrong type", count: 2, uuids: "ab", expected: 2, named: 0 },
            { tag: "20000 names", count: 20000, uuids: many, expected: 20000, named: Unread.NAMED_LIMIT }
        ]
    }

    function test_serverListIsBounded(row) {
        var state = Unread.listedAll(Unread.create(), [{ "id": "1", "count": row.count, "uuids": row.uuids }], "")
        compare(Unread.count(state, "1"), row.expected)
        compare(state.conversations["1"].unread.length, row.named)
        if (row.named === Unread.NAMED_LIMIT)
            compare(state.conversations["1"].unread[0], row.uuids[row.uuids.length - Unread.NAMED_LIMIT])
    }

    function test_countsReachTheConversationEntries() {
        var state = Unread.received(Unread.received(Unread.create(), "1", "a", ""), "1", "b", "")
        var list = [{ "id": "1", "kind": "user", "name": "x", "preview": "p", "time": 5, "unread": 7 },
                    { "id": "2", "kind": "group", "name": "", "preview": "", "time": 3, "unread": 1 }]
        var applied = Unread.applyCounts(list, state)
        compare(applied[0].unread, 2)
        compare(applied[0].preview, "p")
        compare(applied[1].unread, 0)
        compare(list[0].unread, 7)
    }
}
