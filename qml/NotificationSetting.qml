import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Desktop notices and the message sound, each switched on or off at once and kept in the settings.
ColumnLayout {
    id: page
    property var session
    spacing: Theme.gap

    Label { text: qsTr("新消息提醒"); font.bold: true }
    Switch {
        objectName: "desktopNoticesSwitch"
        Layout.fillWidth: true
        text: qsTr("桌面通知")
        checked: page.session.notifications.enabled
        onToggled: page.session.notifications.setEnabled(checked)
    }
    Switch {
        objectName: "messageSoundSwitch"
        Layout.fillWidth: true
        text: qsTr("消息提示音")
        checked: page.session.notifications.soundOn
        onToggled: page.session.notifications.setSoundOn(checked)
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("正在查看的会话不提醒。")
        color: Theme.muted
        font.pixelSize: Theme.smallFont
        wrapMode: Text.Wrap
    }
    Item { Layout.fillHeight: true }
}
