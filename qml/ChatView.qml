import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.15
import "logic/ChatLogic.js" as Logic

// One conversation, one-to-one or group: its messages and the composer.
Rectangle {
    id: view
    property var session
    property string conversation: ""
    property string kind: "user"
    property string title: ""
    property Theme theme: Theme {}
    readonly property bool group: kind === "group"
    color: theme.panel

    ListModel { id: messagesModel }

    function reload() {
        messagesModel.clear()
        var list = session.messagesOf(conversation)
        for (var i = 0; i < list.length; ++i)
            messagesModel.append(list[i])
        messages.positionViewAtEnd()
    }

    onConversationChanged: reload()

    Connections {
        target: view.session
        function onMessageAdded(id, message) {
            if (id !== view.conversation)
                return
            var list = view.session.messagesOf(id)
            var at = list.indexOf(message)
            messagesModel.insert(at < 0 ? messagesModel.count : at, message)
            messages.positionViewAtEnd()
        }
        function onMessageChanged(id, uuid) {
            if (id !== view.conversation)
                return
            for (var i = 0; i < messagesModel.count; ++i) {
                if (messagesModel.get(i).uuid === uuid) {
                    messagesModel.set(i, view.session.findMessage(id, uuid))
                    return
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            color: "white"
            border.color: theme.line
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                Label {
                    Layout.fillWidth: true
                    text: view.title
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                }
                ToolButton {
                    visible: view.group
                    text: qsTr("添加成员")
                    onClicked: view.session.openGroupAdmin(view.conversation, true)
                }
                ToolButton {
                    visible: view.group
                    text: qsTr("移出成员")
                    onClicked: view.session.openGroupAdmin(view.conversation, false)
                }
            }
        }

        ListView {
            id: messages
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: messagesModel
            spacing: 2
            delegate: MessageBubble {
                message: model
                session: view.session
                conversation: view.conversation
                onShowPicture: if (path.length > 0) { viewer.path = path; viewer.open() }
            }
            ScrollBar.vertical: ScrollBar {}
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 150
            color: "white"
            border.color: theme.line
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 4
                RowLayout {
                    spacing: 2
                    ToolButton { text: qsTr("文件"); onClicked: { fileDialog.msgType = Logic.TYPE_FILE; fileDialog.open() } }
                    ToolButton { text: qsTr("图片"); onClicked: { fileDialog.msgType = Logic.TYPE_IMG; fileDialog.open() } }
                    ToolButton { text: qsTr("截图"); onClicked: view.session.startScreenshot(view.conversation) }
                    ToolButton {
                        text: view.session.recording ? qsTr("发送语音") : qsTr("语音")
                        onClicked: view.session.recording ? view.session.stopRecording(view.conversation, true)
                                                          : view.session.startRecording()
                    }
                    ToolButton {
                        visible: view.session.recording
                        text: qsTr("取消")
                        onClicked: view.session.stopRecording(view.conversation, false)
                    }
                    ToolButton {
                        visible: !view.group
                        text: qsTr("抖动")
                        onClicked: view.session.sendShake(view.conversation)
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        visible: view.session.recording
                        text: qsTr("● 正在录音")
                        color: theme.danger
                    }
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    TextArea {
                        id: input
                        objectName: "messageInput"
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        placeholderText: qsTr("输入消息，Enter 发送，Shift+Enter 换行")
                        Keys.onReturnPressed: {
                            if (event.modifiers & Qt.ShiftModifier) {
                                event.accepted = false
                                return
                            }
                            view.send()
                        }
                    }
                }
                RowLayout {
                    Item { Layout.fillWidth: true }
                    Button {
                        text: qsTr("发送")
                        highlighted: true
                        enabled: input.text.trim().length > 0
                        onClicked: view.send()
                    }
                }
            }
        }
    }

    function send() {
        if (session.sendText(conversation, input.text))
            input.text = ""
    }

    FileDialog {
        id: fileDialog
        property int msgType: Logic.TYPE_FILE
        title: msgType === Logic.TYPE_IMG ? qsTr("选择图片") : qsTr("选择文件")
        selectMultiple: false
        nameFilters: msgType === Logic.TYPE_IMG ? [qsTr("图片 (*.png *.jpg *.jpeg *.bmp *.gif)")] : [qsTr("所有文件 (*)")]
        onAccepted: view.session.sendFile(view.conversation, fileUrl.toString(), msgType)
    }

    Popup {
        id: viewer
        property string path: ""
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Overlay.overlay ? Overlay.overlay.width * 0.9 : 600
        height: Overlay.overlay ? Overlay.overlay.height * 0.9 : 400
        Image {
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            source: viewer.path.length > 0 ? "file://" + viewer.path : ""
            MouseArea { anchors.fill: parent; onClicked: viewer.close() }
        }
    }
}
