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
}
