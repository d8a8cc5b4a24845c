import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "logic/ChatLogic.js" as Logic
import "logic/Attachments.js" as Attachments

// The open conversation, one-to-one or group: its messages and the composer with the draft kept for it.
Rectangle {
    id: view
    property var session
    readonly property var chats: session.chats
    readonly property var transfers: session.transfers
    readonly property string conversation: chats.openConversation
    readonly property bool group: chats.openKind === "group"
    // The conversation whose draft the composer holds.
    property string composing: ""
    // In a narrow window the conversation replaces the list; back shows the list again.
    property bool canGoBack: false
    signal back()
    color: Theme.panel
    // Esc from anywhere in the conversation (the composer, a message) closes its search bar.
    Keys.onEscapePressed: {
        if (historySearch.visible)
            historySearch.close()
        else
            event.accepted = false
    }

    // Before another conversation opens: the composer's text stays with its conversation.
    function leave() {
        if (composing.length > 0)
            chats.keepDraft(composing, input.text)
    }

    function enter() {
        composing = conversation
        input.text = chats.draftOf(conversation)
        input.cursorPosition = input.length
        messages.stickToEnd = true
        messages.positionViewAtEnd()
        input.forceActiveFocus()
    }

    function send() {
        if (chats.sendText(conversation, input.text)) {
            input.text = ""
            messages.stickToEnd = true
        }
    }

    Connections {
        target: view.chats
        function onOpenConversationChanged() {
            if (view.chats.openConversation.length === 0)
                view.composing = ""
            historySearch.stop()
        }
    }

    Shortcut {
        sequence: "Ctrl+Shift+F"
        enabled: view.visible && view.chats.openConversation.length > 0
        onActivated: historySearch.start()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            // From the controls in the row, not the row's own implicitHeight: reading a layout's implicit size
            // lays it out on the spot, and its width follows this bar's.
            implicitHeight: Math.max(findButton.implicitHeight, titleName.implicitHeight
                                     + (partnerPresence.visible ? partnerPresence.implicitHeight : 0)) + Theme.gap
            color: "white"
            border.color: Theme.line
            RowLayout {
                id: titleRow
                // Centred at its own height: filling the bar would tie the bar's height to itself.
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: view.canGoBack ? Theme.gap / 2 : Theme.em
                anchors.rightMargin: Theme.gap / 2
                IconButton {
                    objectName: "backButton"
                    visible: view.canGoBack
                    iconName: "back"
                    text: qsTr("返回")
                    onClicked: view.back()
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        id: titleName
                        Layout.fillWidth: true
                        text: view.chats.openName
                        textFormat: Text.PlainText
                        font.bold: true
                        font.pixelSize: Theme.em
                        elide: Text.ElideRight
                    }
                    // The partner's presence, as the contact list shows it.
                    Label {
                        id: partnerPresence
                        objectName: "partnerPresence"
                        Layout.fillWidth: true
                        readonly property string status: !view.group && view.session && view.session.presence
                                                         && view.session.presence.revision >= 0
                                                         ? view.session.presence.statusOf(view.conversation) : ""
                        visible: status.length > 0
                        text: status === "online" ? qsTr("在线") : status === "away" ? qsTr("离开") : qsTr("离线")
                        color: status === "online" ? Theme.accent : Theme.muted
                        font.pixelSize: Theme.smallFont
                        elide: Text.ElideRight
                    }
                }
                IconButton {
                    id: findButton
                    objectName: "findButton"
                    iconName: "search"
                    text: qsTr("查找聊天记录")
                    onClicked: historySearch.start()
                }
                IconButton {
                    id: membersButton
                    objectName: "membersButton"
                    visible: view.group
                    iconName: "people"
                    text: qsTr("成员")
                    onClicked: membersMenu.popup(membersButton, 0, membersButton.height)
                    Menu {
                        id: membersMenu
                        MenuEntry {
                            text: qsTr("查看成员")
                            onTriggered: { groupMembers.room = view.conversation; groupMembers.open() }
                        }
                        MenuEntry { text: qsTr("添加成员"); onTriggered: view.session.oa.openGroupAdmin(view.conversation, true) }
                        MenuEntry { text: qsTr("移出成员"); onTriggered: view.session.oa.openGroupAdmin(view.conversation, false) }
                    }
                }
            }
        }

        HistorySearchBar {
            id: historySearch
            Layout.fillWidth: true
            visible: false
            messages: messages.model
            view: messages
            onClosed: input.forceActiveFocus()
        }

        ListView {
            id: messages
            objectName: "messageList"
            // On the view itself, not its moving content.
            DropArea {
                parent: messages
                anchors.fill: parent
                onDropped: {
                    var files = Attachments.localFiles(drop.urls)
                    view.sendAttachments(files)
                    if (files.length > 0)
                        drop.accept(Qt.CopyAction)
                }
            }
            highlightFollowsCurrentItem: false
            currentIndex: -1
            // One stop of the Tab order: the arrows go from message to message (starting at the newest),
            // Enter does what a click on the message does.
            activeFocusOnTab: count > 0
            keyNavigationEnabled: true
            Accessible.name: qsTr("消息记录")
            onActiveFocusChanged: {
                if (activeFocus && currentIndex < 0)
                    currentIndex = count - 1
                else if (!activeFocus && !historySearch.visible)
                    currentIndex = -1
            }
            onCurrentIndexChanged: {
                if (activeFocus && currentIndex >= 0) {
                    positionViewAtIndex(currentIndex, ListView.Contain)
                    stickToEnd = atYEnd
                }
            }
            Keys.onReturnPressed: if (currentItem) currentItem.activate()
            Keys.onEnterPressed: if (currentItem) currentItem.activate()
            Keys.onSpacePressed: if (currentItem) currentItem.activate()
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: view.conversation.length > 0 ? view.chats.listOf(view.conversation) : null
            spacing: 2
            // Follows the newest message while the user has not scrolled up, also when a bubble grows
            // after it was placed (a picture that arrives, a file's buttons).
            property bool stickToEnd: true
            onMovementStarted: stickToEnd = false
            onMovementEnded: stickToEnd = atYEnd
            onContentHeightChanged: {
                Qt.callLater(fitTopMargin)
                followEnd()
                loadOlderNearTop()
            }
            onHeightChanged: {
                Qt.callLater(fitTopMargin)
                followEnd()
            }
            // A conversation of a few messages sits at the bottom, next to the composer, as it grows from there.
            // Set once the layout has settled: bound, the margin would lay the list out again while read.
            function fitTopMargin() {
                var margin = Math.max(0, height - contentHeight)
                if (Math.abs(margin - topMargin) >= 0.5)
                    topMargin = margin
            }
            // Once the layout has settled, and only if the user has not scrolled away meanwhile.
            function followEnd() {
                if (stickToEnd)
                    Qt.callLater(settleAtEnd)
            }
            function settleAtEnd() {
                if (stickToEnd && !moving)
                    positionViewAtEnd()
            }
            // The archive's older pages come while the top is less than a screen away, once the user has
            // scrolled up or while the rows do not fill the view.
            onContentYChanged: loadOlderNearTop()
            function loadOlderNearTop() {
                if ((!stickToEnd || contentHeight < height) && contentY - originY < height && view.conversation.length > 0)
                    view.chats.loadOlder(view.conversation)
            }
            // Rows put in above keep the rows on screen where they are: the row at the top is noted before
            // the model changes and put back once the view counts the new rows.
            property int anchorRow: -1
            property real anchorOffset: 0
            property int countBefore: 0
            function holdPlace() {
                anchorRow = -1
                for (var y = contentY; y < contentY + height && anchorRow < 0; y += spacing + 1)
                    anchorRow = indexAt(width / 2, y)
                var item = anchorRow >= 0 ? itemAtIndex(anchorRow) : null
                if (item) {
                    anchorOffset = item.y - contentY
                    countBefore = count
                } else {
                    anchorRow = -1
                }
            }
            function keepPlace() {
                var row = anchorRow + count - countBefore
                anchorRow = -1
                forceLayout()
                for (var attempt = 0; attempt < 4; ++attempt) {
                    var item = itemAtIndex(row)
                    if (item && Math.abs(item.y - anchorOffset - contentY) < 0.5)
                        return
                    if (item)
                        contentY = item.y - anchorOffset
                    else
                        positionViewAtIndex(row, ListView.Beginning)
                    forceLayout()
                }
            }
            onCountChanged: {
                if (anchorRow >= 0)
                    keepPlace()
                else
                    followEnd()
            }
            Connections {
                target: messages.model
                ignoreUnknownSignals: true
                function onRowsAboutToBeInserted(parent, first, last) {
                    if (first === 0 && !messages.stickToEnd)
                        messages.holdPlace()
                }
            }
            // Over the view, not in its content: it never moves the rows.
            BusyIndicator {
                objectName: "olderMessagesBusy"
                parent: messages
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                running: view.conversation.length > 0 && view.chats.loadingOlder === view.conversation
                visible: running
            }
            section.property: "day"
            section.delegate: DaySeparator { width: ListView.view.width }
            delegate: MessageBubble {
                width: ListView.view.width
                message: model
                previous: index > 0 ? ListView.view.model.get(index - 1) : null
                session: view.session
                conversation: view.conversation
                onShowPicture: if (path.length > 0) viewer.show(path, pictureWidth, pictureHeight)
            }
            ScrollBar.vertical: ScrollBar {
                onPressedChanged: messages.stickToEnd = !pressed && messages.atYEnd
            }
            // Over the view, beside the scroll bar.
            JumpToLatest {
                parent: messages
                list: messages
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: Theme.gap * 1.5
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.round(Math.min(Theme.em * 8, view.height * 0.42))
            color: "white"
            border.color: Theme.line
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: Theme.gap / 2
                spacing: Theme.gap / 2
                Flow {
                    Layout.fillWidth: true
                    spacing: 2
                    IconButton {
                        id: emojiButton
                        objectName: "emojiButton"
                        iconName: "emoji"
                        text: qsTr("表情")
                        onClicked: emojiPicker.open()
                        EmojiPicker {
                            id: emojiPicker
                            opener: emojiButton
                            onPicked: {
                                input.insert(input.cursorPosition, emoji)
                                input.forceActiveFocus()
                            }
                        }
                    }
                    IconButton {
                        objectName: "fileButton"
                        iconName: "file"
                        text: qsTr("发送文件")
                        onClicked: view.chooseFile(Logic.TYPE_FILE)
                    }
                    IconButton {
                        objectName: "pictureButton"
                        iconName: "picture"
                        text: qsTr("发送图片")
                        onClicked: view.chooseFile(Logic.TYPE_IMG)
                    }
                    IconButton {
                        objectName: "screenshotButton"
                        iconName: "screenshot"
                        text: qsTr("截图")
                        onClicked: view.transfers.startScreenshot(view.conversation)
                    }
                    IconButton {
                        objectName: "voiceButton"
                        iconName: view.transfers.recording ? "stop" : "microphone"
                        text: view.transfers.recording ? qsTr("发送语音") : qsTr("录制语音")
                        onClicked: view.transfers.recording ? view.transfers.stopRecording(view.conversation, true)
                                                             : view.transfers.startRecording()
                    }
                    IconButton {
                        objectName: "cancelVoiceButton"
                        visible: view.transfers.recording
                        iconName: "cancel"
                        text: qsTr("取消")
                        onClicked: view.transfers.stopRecording(view.conversation, false)
                    }
                    IconButton {
                        objectName: "shakeButton"
                        visible: !view.group
                        iconName: "shake"
                        text: qsTr("发送抖动")
                        onClicked: view.chats.sendShake(view.conversation)
                    }
                    Row {
                        visible: view.transfers.recording
                        height: emojiButton.height
                        spacing: Theme.gap / 2
                        leftPadding: Theme.gap / 2
                        Icon { name: "recording"; size: Theme.em * 0.8; anchors.verticalCenter: parent.verticalCenter }
                        Label {
                            objectName: "recordingTime"
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("正在录音 %1″").arg(view.transfers.recordingSeconds)
                            textFormat: Text.PlainText
                            color: Theme.danger
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ScrollView {
                        id: inputScroll
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        // The text wraps: no sideways scrolling, also for the placeholder.
                        contentWidth: availableWidth
                        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                        TextArea {
                            id: input
                            objectName: "messageInput"
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            selectByMouse: true
                            placeholderText: qsTr("输入消息，Enter 发送，Shift+Enter 换行")
                            Accessible.name: qsTr("输入消息")
                            // Enter and the keypad's Enter send; with Shift they start a new line. Tab moves
                            // on to the next control instead of writing a tab.
                            Keys.onPressed: {
                                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                        && !(event.modifiers & Qt.ShiftModifier)) {
                                    event.accepted = true
                                    view.send()
                                } else if (event.matches(StandardKey.Paste) && view.pasteAttachments()) {
                                    event.accepted = true
                                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                                    event.accepted = true
                                    var forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
                                    var next = input.nextItemInFocusChain(forward)
                                    if (next)
                                        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                                }
                            }
                        }
                    }
                    IconButton {
                        objectName: "sendButton"
                        Layout.alignment: Qt.AlignBottom
                        accent: true
                        iconName: "send"
                        text: qsTr("发送")
                        enabled: input.text.trim().length > 0
                        onClicked: view.send()
                    }
                }
            }
        }
    }

    // Sends what the clipboard holds when it is a picture or files; false lets text paste as text.
    function pasteAttachments() {
        var fileIo = view.session.backend.fileIo
        if (!fileIo || view.conversation.length === 0)
            return false
        var paths = fileIo.pastedAttachments(view.transfers.cacheFolder(Logic.TYPE_IMG))
        sendAttachments(paths)
        return paths.length > 0
    }

    // Pictures go as pictures, everything else as files; the list follows what the user sends.
    function sendAttachments(paths) {
        for (var i = 0; i < paths.length; ++i) {
            messages.stickToEnd = true
            transfers.sendFile(conversation, String(paths[i]), Attachments.typeOf(paths[i]))
        }
    }

    // The back end's dialog: it starts in the folder last chosen or the documents folder, in the client's language.
    function chooseFile(msgType) {
        var path = transfers.chooseFile(msgType)
        if (path.length > 0) {
            messages.stickToEnd = true
            transfers.sendFile(conversation, path, msgType)
        }
    }

    GroupMembers { id: groupMembers; session: view.session }

    PictureViewer { id: viewer }
}
