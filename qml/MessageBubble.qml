import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "logic/ChatLogic.js" as Logic

// One message of a conversation. Texts from other users are shown as plain text only.
Item {
    id: bubble
    property var message
    property var session
    property string conversation
    property Theme theme: Theme {}
    signal showPicture(string path)

    readonly property bool notice: message.type === Logic.TYPE_GROUPGENERAL || message.type === Logic.TYPE_SHAKING
    width: ListView.view ? ListView.view.width : 400
    height: notice ? noticeLabel.height + 16 : row.height + 16

    Label {
        id: noticeLabel
        visible: bubble.notice
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 40)
        text: message.type === Logic.TYPE_SHAKING
              ? (message.mine ? qsTr("你发送了一个窗口抖动") : qsTr("%1 发送了一个窗口抖动").arg(message.senderName))
              : message.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: theme.muted
        font.pixelSize: 12
    }

    RowLayout {
        id: row
        visible: !bubble.notice
        layoutDirection: message.mine ? Qt.RightToLeft : Qt.LeftToRight
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 8

        Avatar { Layout.alignment: Qt.AlignTop; name: message.senderName; width: 34 }

        ColumnLayout {
            spacing: 3
            Layout.maximumWidth: bubble.width * 0.66
            Label {
                Layout.alignment: message.mine ? Qt.AlignRight : Qt.AlignLeft
                text: message.senderName + "  " + Logic.formatTime(message.time)
                textFormat: Text.PlainText
                color: theme.muted
                font.pixelSize: 11
            }
            Rectangle {
                Layout.alignment: message.mine ? Qt.AlignRight : Qt.AlignLeft
                implicitWidth: content.implicitWidth + 20
                implicitHeight: content.implicitHeight + 16
                radius: theme.radius
                color: message.mine ? theme.mine : theme.theirs
                border.color: theme.line

                Loader {
                    id: content
                    anchors.centerIn: parent
                    sourceComponent: message.type === Logic.TYPE_IMG ? pictureContent
                                   : message.type === Logic.TYPE_FILE ? fileContent
                                   : message.type === Logic.TYPE_VOICE ? voiceContent : textContent
                }
            }
            Label {
                Layout.alignment: Qt.AlignRight
                visible: message.mine
                text: message.status === "uploading" ? qsTr("正在发送 %1%").arg(Math.round(message.progress * 100))
                    : message.status === "failed" ? qsTr("发送失败")
                    : message.delivered ? qsTr("✓ 已送达") : qsTr("已发送")
                color: message.status === "failed" ? theme.danger : theme.muted
                font.pixelSize: 10
            }
        }
        Item { Layout.fillWidth: true }
    }

    Component {
        id: textContent
        TextEdit {
            text: message.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            width: Math.min(implicitWidth, bubble.width * 0.6)
            color: theme.text
            font.pixelSize: 14
        }
    }

    Component {
        id: pictureContent
        Image {
            id: picture
            property int attempts: 0
            readonly property bool failed: message.status === "failed" || attempts >= 40
            readonly property real scale: Math.min(1, 240 / Math.max(1, message.imgWidth), 180 / Math.max(1, message.imgHeight))
            width: message.imgWidth > 0 ? message.imgWidth * scale : 160
            height: message.imgHeight > 0 ? message.imgHeight * scale : 120
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            source: message.localPath.length > 0 ? "file://" + message.localPath : ""
            // The picture download reports no end: look again until it has arrived.
            Timer {
                interval: 700
                repeat: true
                running: picture.status !== Image.Ready && message.localPath.length > 0 && !picture.failed
                onTriggered: {
                    picture.attempts += 1
                    picture.source = ""
                    picture.source = "file://" + message.localPath
                }
            }
            Rectangle {
                anchors.fill: parent
                visible: picture.status !== Image.Ready
                color: "#eef1f6"
                Label {
                    anchors.centerIn: parent
                    text: picture.failed ? qsTr("图片下载失败") : qsTr("图片加载中…")
                    color: "#7a8496"
                    font.pixelSize: 11
                }
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse.button === Qt.RightButton ? pictureMenu.popup() : bubble.showPicture(message.localPath)
            }
            Menu {
                id: pictureMenu
                MenuItem { text: qsTr("查看原图"); onTriggered: bubble.showPicture(message.localPath) }
                MenuItem { text: qsTr("另存为…"); onTriggered: session.savePicture(conversation, message.uuid) }
            }
        }
    }

    Component {
        id: fileContent
        ColumnLayout {
            spacing: 4
            RowLayout {
                Label { text: "📄"; font.pixelSize: 26 }
                ColumnLayout {
                    spacing: 0
                    Label {
                        text: message.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        Layout.maximumWidth: 220
                        font.pixelSize: 13
                    }
                    Label { text: Logic.formatSize(message.fileSize); color: "#7a8496"; font.pixelSize: 11 }
                }
            }
            ProgressBar {
                Layout.fillWidth: true
                visible: message.status === "uploading" || message.status === "downloading"
                value: message.progress
            }
            RowLayout {
                visible: message.status !== "uploading"
                Button {
                    visible: !message.mine && message.status !== "done"
                    flat: true
                    text: message.status === "downloading" ? qsTr("下载中…") : message.status === "failed" ? qsTr("重新下载") : qsTr("下载")
                    enabled: message.status !== "downloading"
                    onClicked: session.fetchFile(conversation, message.uuid)
                }
                Button {
                    visible: message.mine || message.status === "done"
                    flat: true
                    text: qsTr("打开")
                    onClicked: session.openFile(conversation, message.uuid, false)
                }
                Button {
                    visible: message.mine || message.status === "done"
                    flat: true
                    text: qsTr("打开文件夹")
                    onClicked: session.openFile(conversation, message.uuid, true)
                }
            }
        }
    }

    Component {
        id: voiceContent
        RowLayout {
            Label { text: "🔊"; font.pixelSize: 18 }
            Label { text: qsTr("%1″ 语音").arg(message.voiceTime); font.pixelSize: 13 }
            Button {
                flat: true
                text: message.status === "downloading" ? qsTr("下载中…") : qsTr("播放")
                enabled: message.status !== "uploading" && message.status !== "downloading"
                onClicked: session.playVoice(conversation, message.uuid)
            }
        }
    }
}
