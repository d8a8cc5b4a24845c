import QtQuick 2.15
import QtTest 1.15

TestCase {
    id: test
    name: "Main"
    when: windowShown

    property var mainComponent: Qt.createComponent(Qt.resolvedUrl("../../qml/main.qml"))

    function test_mainPanelIsMadeAtTheFirstLoginAndKept() {
        compare(mainComponent.status, Component.Ready, mainComponent.errorString())
        var window = createTemporaryObject(mainComponent, test)
        var panel = findChild(window, "mainPanel")
        verify(panel)
        compare(panel.item, null)
        var session = panel.panelSession
        session.account.me = { "uid": "1", "oid": "2", "name": "Alice", "login": "alice", "account": "2pq1",
                               "signature": "", "department": "" }
        session.account.state = "in"
        verify(panel.item)
        compare(panel.item.session, session)
        compare(panel.item.width, panel.width)
        var made = panel.item
        session.account.state = "out"
        compare(panel.item, made)
    }

    // A notice (here: the text was not sent) leaves the composer, which still holds the text, in sight.
    function test_noticeLeavesTheComposerInSight_data() {
        return [ { tag: "smallest window", width: 0, height: 0 }, { tag: "usual window", width: 900, height: 640 } ]
    }

    function test_noticeLeavesTheComposerInSight(row) {
        var window = createTemporaryObject(mainComponent, test)
        window.width = Math.max(row.width, window.minimumWidth)
        window.height = Math.max(row.height, window.minimumHeight)
        var session = findChild(window, "mainPanel").panelSession
        session.account.me = { "uid": "1", "oid": "2", "name": "Alice", "login": "alice", "account": "2pq1",
                               "signature": "", "department": "" }
        session.account.state = "in"
        findChild(window, "mainWindow").open("5", "user", "Bob")
        var input = findChild(window, "messageInput")
        tryVerify(function () { return input.visible && input.width > 0 })
        session.chats.notice("即时通讯未连接，消息未发送")
        var toast = findChild(window, "toast")
        tryVerify(function () { return toast.visible })
        var box = input.parent.mapToItem(window.contentItem, 0, 0, input.parent.width, input.parent.height)
        var over = toast.y + toast.height > box.y && toast.y < box.y + box.height
                   && toast.x + toast.width > box.x && toast.x < box.x + box.width
        verify(!over, "notice " + [toast.x, toast.y, toast.width, toast.height] + " composer " + JSON.stringify(box))
    }
}
