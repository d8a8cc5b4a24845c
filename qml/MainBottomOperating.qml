import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The buttons at the bottom of the main panel.
Rectangle {
    id: bottom
    property Theme theme: Theme {}
    signal settings()
    signal workbench()
    signal createGroup()
    signal about()
    implicitHeight: 44
    color: "white"
    border.color: theme.line

    RowLayout {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 2
        ToolButton { Layout.fillWidth: true; text: qsTr("设置"); onClicked: bottom.settings() }
        ToolButton { Layout.fillWidth: true; text: qsTr("OA工作台"); onClicked: bottom.workbench() }
        ToolButton { Layout.fillWidth: true; text: qsTr("创建群"); onClicked: bottom.createGroup() }
        ToolButton { Layout.fillWidth: true; text: qsTr("关于"); onClicked: bottom.about() }
    }
}
