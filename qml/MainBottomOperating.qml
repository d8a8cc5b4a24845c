import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The buttons at the bottom of the main panel: one row when they fit, two when they do not.
Rectangle {
    id: bottom
    signal settings()
    signal workbench()
    signal createGroup()
    signal about()
    implicitHeight: grid.implicitHeight + 4
    color: "white"
    border.color: Theme.line

    readonly property real oneRowWidth: settingsButton.implicitWidth + workbenchButton.implicitWidth
                                        + groupButton.implicitWidth + aboutButton.implicitWidth + grid.columnSpacing * 3

    GridLayout {
        id: grid
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 2
        columns: bottom.oneRowWidth <= width ? 4 : 2
        columnSpacing: 2
        rowSpacing: 2
        BarButton { id: settingsButton; Layout.fillWidth: true; text: qsTr("设置"); onClicked: bottom.settings() }
        BarButton { id: workbenchButton; Layout.fillWidth: true; text: qsTr("OA工作台"); onClicked: bottom.workbench() }
        BarButton { id: groupButton; Layout.fillWidth: true; text: qsTr("创建群"); onClicked: bottom.createGroup() }
        BarButton { id: aboutButton; Layout.fillWidth: true; text: qsTr("关于"); onClicked: bottom.about() }
    }
}
