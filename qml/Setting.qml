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
    // As tall as its tallest page, at most the window's height less a margin.
    height: Math.min(implicitHeight, parent ? parent.height - Theme.em * 2 : implicitHeight)

    // Each opening shows what is in effect: a choice left without 保存 last time is gone.
    onAboutToShow: {
        filesPage.load()
        networkPage.load()
        languagePage.load()
    }

    // In a short window the page scrolls.
    contentItem: Flickable {
        implicitHeight: column.needed
        contentHeight: column.height
        clip: true
        // Only when there is something to scroll: otherwise the controls get the mouse unfiltered.
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: dialog.availableWidth
            // Taken over on change, not bound: a binding reading a layout's implicitHeight lays it out on the
            // spot and loops.
            property real needed: 0
            onImplicitHeightChanged: needed = implicitHeight
            height: needed
            TabBar {
                id: tabs
                objectName: "settingTabs"
                Layout.fillWidth: true
                PaneTab { text: qsTr("个人") }
                PaneTab { text: qsTr("通知") }
                PaneTab { text: qsTr("网络") }
                PaneTab { text: qsTr("语言") }
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: Theme.gap
                currentIndex: tabs.currentIndex
                SelfdomSetting { id: filesPage; Layout.fillWidth: true; Layout.fillHeight: true; session: dialog.session }
                NotificationSetting { Layout.fillWidth: true; Layout.fillHeight: true; session: dialog.session }
                NetworkSetting { id: networkPage; Layout.fillWidth: true; Layout.fillHeight: true; session: dialog.session }
                AdvancedSetting { id: languagePage; Layout.fillWidth: true; Layout.fillHeight: true; session: dialog.session }
            }
            // In line with the pages' own buttons, which sit inside the pages' margins.
            Button {
                Layout.alignment: Qt.AlignRight
                Layout.rightMargin: Theme.gap
                text: qsTr("关闭")
                onClicked: dialog.close()
            }
        }
    }
}
