import QtQuick 2.15
import QtTest 1.15
import "../../qml"

TestCase {
    id: test
    name: "MessageBubble"
    width: 600
    height: 400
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
