import QtQuick 2.15
import QtQuick.Controls 2.15

// The main panel's menu: the same choices as the tray menu.
Menu {
    id: menu
    signal switchUser()
    signal relogin()
    signal about()
    signal quit()
    signal choosePresence(string status)
    // Own presence shown to contacts: "online" or "away".
    property string presence: "online"
    MenuItem {
        text: qsTr("在线")
        checkable: true
        checked: menu.presence === "online"
        onTriggered: menu.choosePresence("online")
    }
    MenuItem {
        text: qsTr("离开")
        checkable: true
        checked: menu.presence === "away"
        onTriggered: menu.choosePresence("away")
    }
    MenuSeparator {}
    MenuItem { text: qsTr("切换用户"); onTriggered: menu.switchUser() }
    MenuItem { text: qsTr("重新登录"); onTriggered: menu.relogin() }
    MenuItem { text: qsTr("关于Brimlo"); onTriggered: menu.about() }
    MenuSeparator {}
    MenuItem { text: qsTr("退出"); onTriggered: menu.quit() }
}
