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

    // The check mark a little in from the edge; entries without one keep its column free too, so that every
    // text starts at the same place.
    component CheckItem: MenuEntry {
        leftPadding: Theme.gap
        checkable: true
    }
    component PlainItem: MenuEntry {
        leftPadding: onlineItem.leftPadding + (onlineItem.indicator ? onlineItem.indicator.width + onlineItem.spacing : 0)
    }

    CheckItem {
        id: onlineItem
        text: qsTr("在线")
        checked: menu.presence === "online"
        onTriggered: menu.choosePresence("online")
    }
    CheckItem {
        text: qsTr("离开")
        checked: menu.presence === "away"
        onTriggered: menu.choosePresence("away")
    }
    CheckItem {
        objectName: "invisibleItem"
        text: menu.invisibleSupport === "unsupported" ? qsTr("隐身（服务器不支持）") : qsTr("隐身")
        enabled: menu.invisibleSupport === "supported"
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
