import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "../../qml"

TestCase {
    id: test
    name: "EmojiPicker"
    width: 400
    height: 400
    when: windowShown

    TextArea { id: input; text: "ab" }
    EmojiPicker {
        id: picker
        onPicked: input.insert(input.cursorPosition, emoji)
    }
    SignalSpy { id: picks; target: picker; signalName: "picked" }

    function init() {
        input.text = "ab"
        picks.clear()
    }

    function test_pickingPutsTheEmojiAtTheCursorAndCloses() {
        input.cursorPosition = 1
        picker.open()
        tryCompare(picker, "opened", true)
        picker.choose(picker.emoji.indexOf("👍"))
        compare(input.text, "a👍b")
        tryCompare(picker, "visible", false)
        picker.choose(-1)
        picker.choose(picker.emoji.length)
        compare(picks.count, 1)
    }

    function test_keyboardChoosesToo() {
        input.cursorPosition = 2
        picker.open()
        tryCompare(picker, "opened", true)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Return)
        compare(input.text, "ab" + picker.emoji[1])
    }
}
