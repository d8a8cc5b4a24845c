import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "logic/ChatLogic.js" as Logic
import "logic/MessageLinks.js" as Links
import "logic/MessageDates.js" as Dates
import "logic/Messages.js" as Messages
import "logic/MessagePreview.js" as Preview

// One message of a conversation. Texts from other users are shown as plain text only.
Item {
    id: bubble
    property var message
    // The message above this one in the list, or null.
    property var previous: null
    readonly property bool continued: Messages.continuesGroup(previous, message)
    readonly property bool notSent: Messages.notSent(message)
    property var session
    property string conversation
    // The size the message gives for the picture, 0 when unknown.
    signal showPicture(string path, int pictureWidth, int pictureHeight)

    readonly property var transfers: session.transfers
    readonly property bool notice: message.type === Logic.TYPE_GROUPGENERAL || message.type === Logic.TYPE_SHAKING
    readonly property real contentWidth: Math.max(Theme.em * 6, (width - Theme.avatar - Theme.em * 2) * 0.8)
    implicitHeight: notice ? noticeLabel.implicitHeight + Theme.gap * 2
                           : row.implicitHeight + (continued ? Theme.gap : Theme.gap * 2)
    Accessible.role: Accessible.ListItem
    Accessible.name: notice ? noticeLabel.text : message.senderName + ": " + Preview.ofMessage(message)

    // The buttons of the message that can be pressed now, in the order they are shown.
    function actionButtons() {
        var found = []
        function walk(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (!child.visible)
                    continue
                if (child.display !== undefined && typeof child.clicked === "function") {
                    if (child.enabled)
                        found.push(child)
                } else {
                    walk(child)
                }
            }
        }
        walk(bubble)
        return found
    }

    // Enter on the message in the list: what a click on it would do; a choice when it offers several.
    function activate() {
        if (message.type === Logic.TYPE_IMG) {
            if (message.status === "click")
                transfers.loadPicture(conversation, message.uuid)
            else if (message.localPath.length > 0)
                showPicture(message.localPath, message.imgWidth, message.imgHeight)
            return
        }
        var buttons = actionButtons()
        if (buttons.length === 1) {
            buttons[0].clicked()
        } else if (buttons.length > 1) {
            actionMenu.choices = buttons
            actionMenu.popup(bubble, bubble.width / 2, bubble.height / 2)
        } else {
            var pieces = Links.segments(message.text)
            for (var i = 0; i < pieces.length; ++i) {
                if (pieces[i].url.length > 0 && Links.isOpenable(pieces[i].url)) {
                    session.oa.openLink(pieces[i].url)
                    return
                }
            }
        }
    }

    Menu {
        id: actionMenu
        property var choices: []
        Instantiator {
            model: actionMenu.choices
            delegate: MenuEntry {
                text: modelData.text
                onTriggered: modelData.clicked()
            }
            onObjectAdded: actionMenu.insertItem(index, object)
            onObjectRemoved: actionMenu.removeItem(object)
        }
    }

    // The hit of a search in the conversation, or the message the keyboard is on (framed).
    Rectangle {
        anchors.fill: parent
        visible: bubble.ListView.isCurrentItem
        color: Theme.banner
        border.color: Theme.accent
        border.width: bubble.ListView.view && bubble.ListView.view.activeFocus ? 2 : 0
    }

    Label {
        id: noticeLabel
        visible: bubble.notice
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - Theme.em * 2)
        text: message.type === Logic.TYPE_SHAKING
              ? (message.mine ? qsTr("你发送了一个窗口抖动") : qsTr("%1 发送了一个窗口抖动").arg(message.senderName))
              : Messages.shownText(message.text)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.muted
        font.pixelSize: Theme.smallFont
    }

    RowLayout {
        id: row
        visible: !bubble.notice
        layoutDirection: message.mine ? Qt.RightToLeft : Qt.LeftToRight
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.gap
        anchors.topMargin: bubble.continued ? 0 : Theme.gap
        spacing: Theme.gap

        Avatar {
            objectName: "senderAvatar"
            Layout.alignment: Qt.AlignTop
            name: message.senderName
            // Keeps its place, so that the bubbles of a group line up, but not its height: the messages of a
            // group sit close together.
            opacity: bubble.continued ? 0 : 1
            Layout.preferredHeight: bubble.continued ? 0 : implicitHeight
        }

        ColumnLayout {
            objectName: "bubbleColumn"
            spacing: 3
            Layout.maximumWidth: bubble.contentWidth
            Label {
                visible: !bubble.continued
                Layout.alignment: message.mine ? Qt.AlignRight : Qt.AlignLeft
                Layout.maximumWidth: bubble.contentWidth
                text: message.senderName + "  " + Dates.messageTime(message.time)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.muted
                font.pixelSize: Theme.smallFont
            }
            Rectangle {
                objectName: "bubbleBody"
                Layout.alignment: message.mine ? Qt.AlignRight : Qt.AlignLeft
                implicitWidth: content.implicitWidth + Theme.gap * 2
                implicitHeight: content.implicitHeight + Theme.gap * 1.5
                radius: Theme.radius
                color: message.mine ? Theme.mine : Theme.theirs
                border.color: Theme.line

                Loader {
                    id: content
                    anchors.centerIn: parent
                    sourceComponent: message.type === Logic.TYPE_IMG ? pictureContent
                                   : message.type === Logic.TYPE_FILE ? fileContent
                                   : message.type === Logic.TYPE_VOICE ? voiceContent : textContent
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                visible: message.mine
                spacing: Theme.gap / 2
                Icon {
                    visible: message.delivered && message.status === ""
                    name: "check"
                    size: Theme.smallFont
                }
                Label {
                    objectName: "deliveryState"
                    text: message.status === "uploading" ? qsTr("正在发送 %1%").arg(Math.round(message.progress * 100))
                        : bubble.notSent && message.status === "failed" ? qsTr("发送失败")
                        : message.status === "cancelled" ? qsTr("已取消")
                        : message.delivered ? qsTr("已送达") : qsTr("已发送")
                    textFormat: Text.PlainText
                    color: bubble.notSent && message.status === "failed" ? Theme.danger : Theme.muted
                    font.pixelSize: Theme.smallFont
                }
                ToolButton {
                    objectName: "cancelUpload"
                    focusPolicy: Qt.NoFocus
                    visible: message.status === "uploading"
                    text: qsTr("取消")
                    display: AbstractButton.IconOnly
                    icon.source: "qrc:/resource/icons/cancel.svg"
                    icon.width: Theme.smallFont
                    icon.height: Theme.smallFont
                    padding: 2
                    onClicked: bubble.transfers.cancelUpload(bubble.conversation, message.uuid)
                }
                ToolButton {
                    objectName: "resendButton"
                    focusPolicy: Qt.NoFocus
                    visible: Messages.canResend(message)
                    text: qsTr("重新发送")
                    font.pixelSize: Theme.smallFont
                    padding: 2
                    onClicked: message.type === Logic.TYPE_TEXT ? bubble.session.chats.resendText(bubble.conversation, message.uuid)
                                                               : bubble.transfers.resend(bubble.conversation, message.uuid)
                }
            }
        }
        Item { Layout.fillWidth: true }
    }

    Component {
        id: textContent
        TextEdit {
            objectName: "messageText"
            // Only http and https addresses become links; every other character stays text.
            readonly property string shown: Messages.shownText(message.text)
            readonly property bool linked: Links.hasLink(shown)
            text: linked ? Links.linkedHtml(shown) : shown
            textFormat: linked ? TextEdit.RichText : TextEdit.PlainText
            onLinkActivated: {
                if (Links.isOpenable(link))
                    bubble.session.oa.openLink(link)
            }
            HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.IBeamCursor }
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            width: Math.min(implicitWidth, bubble.contentWidth - Theme.gap * 2)
            color: Theme.text
            font.pixelSize: Theme.metrics.font.pixelSize > 0 ? Theme.metrics.font.pixelSize : 14
        }
    }

    Component {
        id: pictureContent
        Image {
            id: picture
            property int attempts: 0
            // An own picture that did not go out still shows from where it lies.
            readonly property bool failed: (message.status === "failed" && !bubble.notSent) || attempts >= 40
            // Not from the OA server: fetched only when the user asks.
            readonly property bool waitsForClick: message.status === "click"
            // No wider than the bubble may be, which a narrow window makes less than the usual size.
            readonly property real room: bubble.contentWidth - Theme.gap * 2
            readonly property real fit: Math.min(1, Math.min(Theme.em * 14, room) / Math.max(1, message.imgWidth),
                                                 Theme.em * 10 / Math.max(1, message.imgHeight))
            width: message.imgWidth > 0 ? message.imgWidth * fit : Math.min(Theme.em * 9, room)
            height: message.imgHeight > 0 ? message.imgHeight * fit : Theme.em * 7
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            // Decoded no larger than shown.
            sourceSize.width: Math.min(1024, Math.ceil(width * Screen.devicePixelRatio))
            sourceSize.height: Math.min(1024, Math.ceil(height * Screen.devicePixelRatio))
            source: message.localPath.length > 0 && !failed ? "file://" + message.localPath : ""
            // The picture download reports no end: look again until it has arrived.
            Timer {
                interval: 700
                repeat: true
                running: picture.status !== Image.Ready && message.localPath.length > 0 && !picture.failed
                         && !picture.waitsForClick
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
                    width: Math.min(implicitWidth, parent.width - 4)
                    text: picture.waitsForClick ? qsTr("点击加载图片\n%1").arg(Logic.origin(message.fileUrl))
                        : picture.failed ? qsTr("图片下载失败") : qsTr("图片加载中…")
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    color: picture.waitsForClick ? Theme.accent : Theme.muted
                    font.pixelSize: Theme.smallFont
                }
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: {
                    if (picture.waitsForClick)
                        bubble.transfers.loadPicture(bubble.conversation, message.uuid)
                    else if (mouse.button === Qt.RightButton)
                        pictureMenu.popup()
                    else if (!picture.failed)
                        bubble.showPicture(message.localPath, message.imgWidth, message.imgHeight)
                }
            }
            Menu {
                id: pictureMenu
                MenuEntry { text: qsTr("查看原图"); onTriggered: bubble.showPicture(message.localPath, message.imgWidth, message.imgHeight) }
                MenuEntry { text: qsTr("另存为…"); onTriggered: bubble.transfers.savePicture(bubble.conversation, message.uuid) }
            }
        }
    }

    Component {
        id: fileContent
        ColumnLayout {
            spacing: Theme.gap / 2
            RowLayout {
                Icon { name: "file"; size: Theme.em * 1.8 }
                ColumnLayout {
                    spacing: 0
                    Label {
                        text: message.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        Layout.maximumWidth: bubble.contentWidth - Theme.em * 4
                    }
                    Label {
                        objectName: "fileSize"
                        // While it moves: how much of the file is through.
                        text: moving ? Logic.formatSize(message.fileSize * message.progress) + " / " + Logic.formatSize(message.fileSize)
                                     : Logic.formatSize(message.fileSize)
                        readonly property bool moving: message.status === "uploading" || message.status === "downloading"
                        textFormat: Text.PlainText
                        color: Theme.muted
                        font.pixelSize: Theme.smallFont
                    }
                }
            }
            ProgressBar {
                Layout.fillWidth: true
                visible: message.status === "uploading" || message.status === "downloading"
                value: message.progress
            }
            Flow {
                id: fileButtons
                Layout.fillWidth: true
                // The buttons side by side when they fit, whichever of them show.
                readonly property real oneRow: {
                    var width = 0
                    for (var i = 0; i < children.length; ++i) {
                        if (children[i].visible)
                            width += children[i].implicitWidth + (width > 0 ? spacing : 0)
                    }
                    // Whole pixels up: the layout gives the flow whole pixels, and a fraction short wraps.
                    return Math.ceil(width)
                }
                Layout.preferredWidth: Math.min(oneRow, bubble.contentWidth - Theme.gap * 2)
                Layout.maximumWidth: bubble.contentWidth - Theme.gap * 2
                visible: message.status !== "uploading"
                BubbleButton {
                    visible: !message.mine && message.status !== "done" && message.status !== "downloading"
                    text: message.status === "failed" ? qsTr("重新下载") : qsTr("下载")
                    onClicked: bubble.transfers.fetchFile(bubble.conversation, message.uuid)
                }
                BubbleButton {
                    visible: message.status === "downloading"
                    text: qsTr("取消")
                    onClicked: bubble.transfers.cancelDownload(bubble.conversation, message.uuid)
                }
                BubbleButton {
                    visible: message.mine || message.status === "done"
                    text: qsTr("打开")
                    onClicked: bubble.transfers.openFile(bubble.conversation, message.uuid, false)
                }
                BubbleButton {
                    visible: message.mine || message.status === "done"
                    text: qsTr("打开文件夹")
                    onClicked: bubble.transfers.openFile(bubble.conversation, message.uuid, true)
                }
            }
        }
    }

    Component {
        id: voiceContent
        RowLayout {
            id: voiceRow
            readonly property bool playing: bubble.transfers.playingVoice === message.uuid
            Icon {
                id: voiceIcon
                name: "voice"
                size: Theme.em * 1.2
                // Pulses while the note plays.
                SequentialAnimation on opacity {
                    running: voiceRow.playing
                    loops: Animation.Infinite
                    onRunningChanged: if (!running) voiceIcon.opacity = 1
                    NumberAnimation { to: 0.3; duration: 450 }
                    NumberAnimation { to: 1; duration: 450 }
                }
            }
            Label { text: qsTr("%1″ 语音").arg(message.voiceTime); textFormat: Text.PlainText }
            BubbleButton {
                objectName: "voiceButton"
                text: voiceRow.playing ? qsTr("停止") : message.status === "downloading" ? qsTr("下载中…") : qsTr("播放")
                enabled: message.status !== "uploading" && message.status !== "downloading"
                onClicked: voiceRow.playing ? bubble.transfers.stopVoice()
                                          : bubble.transfers.playVoice(bubble.conversation, message.uuid)
            }
        }
    }
}
