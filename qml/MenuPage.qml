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
    // Own presence shown to contacts: "online", "away" or "invisible".
    property string presence: "online"
    // "supported", "unsupported" or "unknown": whether the server can hide one's presence.
    property string invisibleSupport: "unknown"

    // Entries without a check mark keep its column free too, so that every text starts at the same place.
    component PlainItem: MenuItem {
        leftPadding: onlineItem.leftPadding + (onlineItem.indicator ? onlineItem.indicator.width + onlineItem.spacing : 0)
    }

    MenuItem {
        id: onlineItem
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
    MenuItem {
        objectName: "invisibleItem"
        text: menu.invisibleSupport === "unsupported" ? qsTr("隐身（服务器不支持）") : qsTr("隐身")
        enabled: menu.invisibleSupport === "supported"
        checkable: true
        checked: menu.presence === "invisible"
        onTriggered: menu.choosePresence("invisible")
    }
    MenuSeparator {}
    PlainItem { text: qsTr("切换用户"); onTriggered: menu.switchUser() }
    PlainItem { text: qsTr("重新登录"); onTriggered: menu.relogin() }
    PlainItem { text: qsTr("关于Brimlo"); onTriggered: menu.about() }
    MenuSeparator {}
    PlainItem { text: qsTr("退出"); onTriggered: menu.quit() }
}
