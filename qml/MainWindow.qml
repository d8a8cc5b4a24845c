import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "logic/ChatLogic.js" as Logic

// The main panel: own state, conversations, contacts and groups on the left, the open chat on the right.
Rectangle {
    id: panel
    property var session
    property var backend
    signal showSettings()
    signal showAbout()
    signal switchUser()
    signal relogin()
    signal quit()
    color: Theme.panel

    readonly property var chats: session.chats
    // The narrowest panel that shows the list and the conversation side by side.
    readonly property int twoPaneWidth: Math.round(Theme.em * 33.5)
    // Too narrow for both panes: the list, or the open conversation with a way back.
    readonly property bool narrow: width < twoPaneWidth
    readonly property bool chatOpen: chats.openConversation.length > 0

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal

        ColumnLayout {
            id: listPane
            objectName: "listPane"
            visible: !panel.narrow || !panel.chatOpen
            // Esc from anywhere in the list pane ends the list search.
            Keys.onEscapePressed: {
                if (panel.session.search.query.length > 0)
                    panel.session.search.query = ""
                else
                    event.accepted = false
            }
            SplitView.minimumWidth: Math.round(Theme.em * 14)
            SplitView.preferredWidth: {
                var saved = Number(panel.backend.readSetting("window", "listWidth"))
                return saved > 0 ? saved : Math.round(Theme.em * 17)
            }
            SplitView.maximumWidth: panel.narrow ? panel.width : Math.max(SplitView.minimumWidth, panel.width - Math.round(Theme.em * 20))
            SplitView.fillWidth: panel.narrow
            spacing: 0
            onWidthChanged: if (!panel.narrow) listWidthSaver.restart()

            Timer {
                id: listWidthSaver
                interval: 800
                onTriggered: panel.backend.writeSetting("window", "listWidth", Math.round(listPane.width))
            }

            MainTopOperating {
                Layout.fillWidth: true
                session: panel.session
                onEditSignature: signature.open()
                onOpenMenu: menu.popup(anchor, 0, anchor.height)
            }

            ConnectionBanner {
                Layout.fillWidth: true
                im: panel.session.im
            }

            OaSessionBanner {
                Layout.fillWidth: true
                account: panel.session.account
                onRelogin: panel.relogin()
            }

            TextField {
                id: searchField
                objectName: "searchField"
                Layout.fillWidth: true
                Layout.margins: Theme.gap / 2
                placeholderText: qsTr("搜索联系人、群组和会话 (Ctrl+F)")
                Accessible.name: qsTr("搜索")
                selectByMouse: true
                text: panel.session.search.query
                onTextEdited: panel.session.search.query = text
                Keys.onEscapePressed: panel.session.search.query = ""
                Keys.onReturnPressed: if (searchResults.count > 0) searchResults.openRow(0)
                Keys.onDownPressed: searchResults.forceActiveFocus()
            }

            SearchResults {
                id: searchResults
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: panel.session.search.query.length > 0
                search: panel.session.search
                presence: panel.session.presence
                onDismissed: {
                    panel.session.search.query = ""
                    searchField.forceActiveFocus()
                }
                onOpenRequested: {
                    panel.session.search.query = ""
                    panel.open(cid, kind, name)
                }
            }

            TabBar {
                id: tabs
                visible: !searchResults.visible
                Layout.fillWidth: true
                PaneTab {
                    objectName: "chatsTab"
                    text: qsTr("消息")
                    count: panel.chats.unreadTotal
                    Accessible.name: count > 0 ? qsTr("消息 (%1)").arg(countText) : text
                }
                PaneTab { text: qsTr("联系人") }
                PaneTab { text: qsTr("群组") }
            }

            StackLayout {
                visible: !searchResults.visible
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabs.currentIndex

                KeyboardList {
                    id: conversationList
                    objectName: "conversationList"
                    clip: true
                    model: panel.chats.model
                    Accessible.name: qsTr("会话列表")
                    onRowActivated: {
                        var entry = panel.chats.model.get(row)
                        panel.open(entry.cid, entry.kind, entry.name)
                    }
                    delegate: ConversationDelegate {
                        width: ListView.view.width
                        focusPolicy: Qt.NoFocus
                        highlighted: model.cid === panel.chats.openConversation
                        presenceOf: function (uid) {
                            return panel.session.presence.revision >= 0 ? panel.session.presence.statusOf(uid) : ""
                        }
                        onClicked: panel.open(model.cid, model.kind, model.name)
                        // Rows on screen ask for their partner's presence (rooms are left out by watch()).
                        Component.onCompleted: panel.session.presence.watch(model.cid)
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: parent.count === 0
                        text: qsTr("还没有会话")
                        color: Theme.muted
                    }
                }

                KeyboardList {
                    objectName: "contactList"
                    clip: true
                    model: panel.session.contacts.model
                    Accessible.name: qsTr("联系人列表")
                    onRowActivated: {
                        var contact = panel.session.contacts.model.get(row)
                        panel.open(contact.uid, "user", contact.name)
                    }
                    delegate: ItemDelegate {
                        width: ListView.view.width
                        focusPolicy: Qt.NoFocus
                        Accessible.name: model.name
                        onClicked: panel.open(model.uid, "user", model.name)
                        Component.onCompleted: panel.session.presence.watch(model.uid)
                        contentItem: RowLayout {
                            spacing: Theme.gap
                            Avatar {
                                name: model.name
                                presence: panel.session.presence.revision >= 0
                                          ? panel.session.presence.statusOf(model.uid) : ""
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    Layout.fillWidth: true
                                    text: model.name
                                    textFormat: Text.PlainText
                                    font.bold: true
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.fillWidth: true
                                    visible: text.length > 0
                                    text: model.department + (model.signature.length > 0 ? "  " + model.signature : "")
                                    textFormat: Text.PlainText
                                    color: Theme.muted
                                    elide: Text.ElideRight
                                    font.pixelSize: Theme.smallFont
                                }
                            }
                        }
                    }
                }

                KeyboardList {
                    objectName: "groupList"
                    clip: true
                    model: panel.session.groups.list
                    Accessible.name: qsTr("群组列表")
                    onRowActivated: {
                        var group = panel.session.groups.list[row]
                        panel.open(group.room, "group", group.name)
                    }
                    delegate: ItemDelegate {
                        width: ListView.view.width
                        focusPolicy: Qt.NoFocus
                        Accessible.name: modelData.name
                        onClicked: panel.open(modelData.room, "group", modelData.name)
                        contentItem: RowLayout {
                            spacing: Theme.gap
                            Avatar { name: modelData.name; group: true }
                            Label {
                                Layout.fillWidth: true
                                text: modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                        }
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: parent.count === 0
                        text: qsTr("还没有群组")
                        color: Theme.muted
                    }
                }
            }

            MainBottomOperating {
                Layout.fillWidth: true
                onSettings: panel.showSettings()
                onWorkbench: panel.session.oa.openWorkbench()
                onCreateGroup: groupCreate.open()
                onAbout: panel.showAbout()
            }
        }

        Item {
            visible: !panel.narrow || panel.chatOpen
            SplitView.fillWidth: true
            SplitView.minimumWidth: panel.narrow ? 0 : Math.round(Theme.em * 19)

            ChatView {
                id: chat
                objectName: "chatView"
                anchors.fill: parent
                visible: panel.chatOpen
                session: panel.session
                canGoBack: panel.narrow
                onBack: {
                    chat.leave()
                    panel.chats.closeChat()
                }
            }
            Label {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - Theme.em * 2)
                visible: !chat.visible
                text: qsTr("选择一个会话开始聊天")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.muted
            }
        }
    }

    function open(id, kind, name) {
        chat.leave()
        chats.openChat(id, kind, name)
        tabs.currentIndex = 0
        // Its row in sight, whichever way it was opened (Ctrl+Tab, the search, a notice).
        conversationList.positionViewAtIndex(chats.rowOf(String(id)), ListView.Contain)
        chat.enter()
    }

    // The conversation after (step 1) or before (step -1) the open one in the list, wrapping round.
    function openAdjacent(step) {
        var count = chats.model.count
        if (count === 0)
            return
        var row = chats.rowOf(chats.openConversation)
        var next = row < 0 ? (step > 0 ? 0 : count - 1) : (row + step + count) % count
        var entry = chats.model.get(next)
        open(entry.cid, entry.kind, entry.name)
    }

    // The group just made opens, as its creator expects to write in it next.
    Connections {
        target: panel.session.groups
        function onCreated(room, name) { panel.open(room, "group", name) }
    }

    Shortcut {
        sequences: [StandardKey.Find]
        onActivated: { searchField.forceActiveFocus(); searchField.selectAll() }
    }
    Shortcut { sequence: "Ctrl+Tab"; onActivated: panel.openAdjacent(1) }
    // One shortcut for every spelling: X11 offers Ctrl+Shift+Tab and Ctrl+Backtab for the same key press, which
    // two shortcuts would make ambiguous, so neither would run.
    Shortcut {
        sequences: ["Ctrl+Shift+Tab", "Ctrl+Backtab", "Ctrl+Shift+Backtab"]
        onActivated: panel.openAdjacent(-1)
        onActivatedAmbiguously: panel.openAdjacent(-1)
    }

    MenuPage {
        id: menu
        objectName: "panelMenu"
        onSwitchUser: panel.switchUser()
        onRelogin: panel.relogin()
        onAbout: panel.showAbout()
        onQuit: panel.quit()
        presence: panel.session.presence.own
        invisibleSupport: panel.session.presence.invisibleSupport
        onChoosePresence: panel.session.presence.setOwn(status)
    }
    PersonalizedSignature { id: signature; objectName: "signatureDialog"; session: panel.session }
    GroupCreate { id: groupCreate; objectName: "groupCreateDialog"; session: panel.session }
}
