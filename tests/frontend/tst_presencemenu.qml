import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "../../qml"

// The menu's own-presence choices: invisible only where the server can hide one's presence, and said so;
// every entry's text starts where the others' do, with a check mark or without.
TestCase {
    id: test
    name: "PresenceMenu"
    width: 400
    height: 400
    when: windowShown

    MenuPage { id: menu }
    SignalSpy { id: chosen; target: menu; signalName: "choosePresence" }

    function invisibleItem() {
        for (var i = 0; i < menu.count; ++i) {
            var item = menu.itemAt(i)
            if (item && item.objectName === "invisibleItem")
                return item
        }
        return null
    }

    function init() {
        chosen.clear()
        menu.presence = "online"
    }

    function test_invisibleFollowsTheServer_data() {
        return [
            { tag: "not asked yet", support: "unknown", enabled: false, text: "隐身" },
            { tag: "server cannot", support: "unsupported", enabled: false, text: "隐身（服务器不支持）" },
            { tag: "server can", support: "supported", enabled: true, text: "隐身" },
        ]
    }
    function test_invisibleFollowsTheServer(data) {
        menu.invisibleSupport = data.support
        var item = invisibleItem()
        verify(item)
        compare(item.enabled, data.enabled)
        compare(item.text, data.text)
    }

    function test_choosingInvisibleAndItsMark() {
        menu.invisibleSupport = "supported"
        var item = invisibleItem()
        item.triggered()
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "invisible")
        menu.presence = "invisible"
        verify(item.checked)
        menu.presence = "away"
        verify(!item.checked)
    }

    // Where the entry's text is drawn, from the menu's left edge; -1 when it has none.
    function textLeft(item) {
        var items = [item.contentItem]
        for (var i = 0; i < items.length; ++i) {
            var at = items[i]
            if (at !== item.contentItem && at.text === item.text && at.contentWidth !== undefined)
                return at.mapToItem(menu.contentItem, 0, 0).x
            for (var c = 0; c < at.children.length; ++c)
                items.push(at.children[c])
        }
        return -1
    }

    function test_entriesLineUp() {
        menu.open()
        tryVerify(function () { return menu.opened })
        waitForRendering(menu.contentItem)
        var first = -1
        var entries = 0
        for (var i = 0; i < menu.count; ++i) {
            var item = menu.itemAt(i)
            if (!item || !item.text)
                continue
            var left = textLeft(item)
            verify(left > 0, item.text)
            if (first < 0)
                first = left
            compare(left, first, item.text)
            ++entries
        }
        compare(entries, 7)
        menu.close()
    }
}
