import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The settings window: personal, notification, network and language pages.
Dialog {
    id: dialog
    property var session
    modal: true
    // Takes the keyboard when open, so that Esc closes it.
    focus: true
    title: qsTr("设置")
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.em * 30, parent ? parent.width - Theme.em * 2 : Theme.em * 30)
    height: Math.min(Theme.em * 22, parent ? parent.height - Theme.em * 2 : Theme.em * 22)

    contentItem: ColumnLayout {
        TabBar {
            id: tabs
            objectName: "settingTabs"
            Layout.fillWidth: true
            TabButton { text: qsTr("个人") }
            TabButton { text: qsTr("通知") }
            TabButton { text: qsTr("网络") }
            TabButton { text: qsTr("语言") }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: Theme.gap
            currentIndex: tabs.currentIndex
            SelfdomSetting { Layout.fillWidth: true; Layout.fillHeight: true; session: dialog.session }
            NotificationSetting { Layout.fillWidth: true; Layout.fillHeight: true; session: dialog.session }
            NetworkSetting { Layout.fillWidth: true; Layout.fillHeight: true; session: dialog.session }
            AdvancedSetting { Layout.fillWidth: true; Layout.fillHeight: true; session: dialog.session }
        }
        Button { Layout.alignment: Qt.AlignRight; text: qsTr("关闭"); onClicked: dialog.close() }
    }
}
