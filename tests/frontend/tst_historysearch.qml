import QtQuick 2.15
import QtTest 1.15
import "../../qml"

TestCase {
    id: test
    name: "HistorySearch"
    width: 400
    height: 300
    when: windowShown

    ListModel {
        id: messages
        ListElement { text: "Hello"; fileName: "" }
        ListElement { text: ""; fileName: "report-hello.pdf" }
        ListElement { text: "nothing here"; fileName: "" }
        ListElement { text: "say HELLO again"; fileName: "" }
    }
    ListView {
        id: view
        property bool stickToEnd: true
        width: 400
        height: 100
        model: messages
        delegate: Text { text: model.text; height: 40 }
    }
    HistorySearchBar { id: bar; messages: messages; view: view; width: 400 }

    function test_jumpsFromTheNewestHitBackAndRound() {
        bar.start()
        bar.query = "hello"
        bar.find()
        compare(bar.hits, [0, 1, 3])
        compare(view.currentIndex, 3)
        verify(!view.stickToEnd)
        bar.step(true)
        compare(view.currentIndex, 1)
        bar.step(true)
        bar.step(true)
        compare(view.currentIndex, 3)
        bar.step(false)
        compare(view.currentIndex, 0)
        bar.query = "absent"
        bar.find()
        compare(bar.hits, [])
        compare(view.currentIndex, 0)
        bar.stop()
        verify(!bar.visible)
        compare(view.currentIndex, -1)
    }
}
