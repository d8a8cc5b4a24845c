import QtQuick 2.15
import QtQuick.Window 2.15

// Minimal front end: the root window with the functions the tray calls.
Window {
    id: root
    width: 360
    height: 240
    visible: true
    title: "Brimlo"

    function brimlo() { root.show(); root.raise(); root.requestActivate() }
    function about() { console.log("Brimlo") }
    function switchUser() { console.log("点击了切换用户") }
    function relogin() { console.log("点击了重新登录") }
    function main_quit() { Qt.quit() }
    function trayIconTriggered() { brimlo() }

    Text {
        anchors.centerIn: parent
        text: "Brimlo"
    }
}
