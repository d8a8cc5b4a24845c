import QtQuick 2.15
import QtTest 1.15
import "../../qml"

TestCase {
    id: test
    name: "MessageBubble"
    width: 600
    height: 400
    // Shown, so that what the bubbles show is visible to the checks (a TestCase is not by itself).
    visible: true
    when: windowShown

    Component {
        id: bubbleComponent
        MessageBubble {
            width: 600
            session: QtObject { property QtObject transfers: QtObject {} }
        }
    }

    function message(text) {
        return { "uuid": "u", "mine": false, "senderName": "Bob", "senderUid": "7", "type": 0, "text": text,
                 "fileName": "", "fileSize": 0, "fileUrl": "", "imgWidth": 0, "imgHeight": 0, "voiceTime": 0,
                 "time": 1, "delivered": false, "localPath": "", "progress": 0, "status": "" }
    }

    function textOf(bubble) {
        var found = null
        function walk(item) {
            if (found)
                return
            if (item.objectName === "messageText") {
                found = item
                return
            }
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(bubble)
        return found
    }

    function named(item, name) {
        if (item.objectName === name)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = named(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // In a narrow conversation a picture, a file with its buttons and a voice note stay inside their bubble,
    // the bubble stays clear of the avatar and the window's edge, and a file's two buttons share one row.
    function test_contentStaysInsideANarrowBubble_data() {
        var rows = []
        var kinds = [
            { name: "wide picture", changes: { type: 2, imgWidth: 990, imgHeight: 663 }, buttons: [0, 0] },
            { name: "picture of unknown size", changes: { type: 2 }, buttons: [0, 0] },
            // Sent: 打开 and 打开文件夹; received: 下载 until it is fetched.
            { name: "file", changes: { type: 1, fileName: "报告-final_v2.txt", fileSize: 11, fileUrl: "http://oa/f" }, buttons: [1, 2] },
            { name: "fetched file with a short name", changes: { type: 1, fileName: "a", fileSize: 3000000, fileUrl: "http://oa/f", status: "done" }, buttons: [2, 2] },
            { name: "voice note", changes: { type: 3, voiceTime: 4, fileUrl: "http://oa/v" }, buttons: [1, 1] }
        ]
        // The narrowest conversation pane beside the list, the narrowest window, a roomy one.
        var widths = [{ name: "narrowest pane", width: Math.round(Theme.em * 19) },
                      { name: "narrowest window", width: Math.round(Theme.em * 20) }, { name: "wide", width: 600 }]
        for (var k = 0; k < kinds.length; ++k) {
            for (var w = 0; w < widths.length; ++w) {
                for (var mine = 0; mine < 2; ++mine)
                    rows.push({ tag: kinds[k].name + (mine ? ", own" : "") + ", " + widths[w].name, changes: kinds[k].changes,
                                buttons: kinds[k].buttons[mine], width: widths[w].width, mine: mine === 1 })
            }
        }
        return rows
    }

    function test_contentStaysInsideANarrowBubble(row) {
        var record = message("")
        for (var key in row.changes)
            record[key] = row.changes[key]
        record.mine = row.mine
        var bubble = createTemporaryObject(bubbleComponent, test, { message: record, width: row.width })
        waitForRendering(bubble)
        var body = named(bubble, "bubbleBody")
        var avatar = named(bubble, "senderAvatar")
        var box = body.mapToItem(bubble, 0, 0, body.width, body.height)
        var face = avatar.mapToItem(bubble, 0, 0, avatar.width, avatar.height)
        verify(box.x >= 0 && box.x + box.width <= bubble.width, "bubble " + JSON.stringify(box))
        verify(row.mine ? box.x + box.width <= face.x : box.x >= face.x + face.width,
               "bubble " + JSON.stringify(box) + " avatar " + JSON.stringify(face))
        var buttons = []
        function inside(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (!child.visible || child.width <= 0)
                    continue
                var at = child.mapToItem(body, 0, 0, child.width, child.height)
                verify(at.x >= -0.5 && at.x + at.width <= body.width + 0.5,
                       (child.objectName || child.toString()) + " " + JSON.stringify(at) + " in " + body.width)
                if (child.text !== undefined && typeof child.clicked === "function")
                    buttons.push(at)
                inside(child)
            }
        }
        inside(body)
        compare(buttons.length, row.buttons, "buttons shown")
        for (var b = 1; b < buttons.length; ++b)
            compare(buttons[b].y, buttons[0].y, "buttons on one row")
    }

    // A message that continues its sender's group is as tall as its bubble (and its delivery line), not as
    // tall as the avatar it no longer shows.
    function test_groupedMessagesSitClose_data() {
        return [ { tag: "received", mine: false }, { tag: "own", mine: true } ]
    }

    function test_groupedMessagesSitClose(row) {
        var first = message("ok")
        first.mine = row.mine
        var next = message("ok")
        next.mine = row.mine
        next.uuid = "v"
        next.time = 2
        var bubble = createTemporaryObject(bubbleComponent, test, { message: next, previous: first })
        verify(bubble.continued)
        waitForRendering(bubble)
        var column = named(bubble, "bubbleColumn")
        verify(bubble.implicitHeight <= column.height + Theme.gap + 0.5,
               bubble.implicitHeight + " for a column of " + column.height)
    }

    function test_linksOnlyForWebAddresses_data() {
        return [
            { tag: "plain text stays plain", text: "<b>not bold</b> javascript:alert(1)", linked: false },
            { tag: "web address", text: "see https://oa.example/a?b=1&c=<i>x</i>", linked: true }
        ]
    }

    function test_linksOnlyForWebAddresses(row) {
        var bubble = createTemporaryObject(bubbleComponent, test, { message: message(row.text) })
        var text = textOf(bubble)
        verify(text)
        compare(text.textFormat, row.linked ? TextEdit.RichText : TextEdit.PlainText)
        // What shows is the text as sent, with no markup taking effect.
        compare(text.getText(0, text.length), row.text)
    }
}
