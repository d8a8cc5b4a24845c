import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "logic/ChatLogic.js" as Logic

// The main panel: own state, conversations, contacts and groups on the left, the open chat on the right.
Rectangle {
    id: panel
    property var session
    property Theme theme: Theme {}
    signal showSettings()
    signal showAbout()
    signal switchUser()
    signal relogin()
    signal quit()
    color: theme.panel

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: 0

            MainTopOperating {
                Layout.fillWidth: true
                session: panel.session
                onEditSignature: signature.open()
                onOpenMenu: menu.popup(anchor, 0, anchor.height)
            }

            Rectangle {
                Layout.fillWidth: true
                visible: !panel.session.imConnected && panel.session.wantOnline
                implicitHeight: visible ? retryRow.implicitHeight + 12 : 0
                color: "#fff4d6"
                RowLayout {
                    id: retryRow
                    anchors.fill: parent
                    anchors.margins: 6
                    Label {
                        Layout.fillWidth: true
                        text: panel.session.imStatusText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                    }
                    Button {
                        text: qsTr("立即重连")
                        flat: true
                        onClicked: if (panel.session.backend.imLogin) panel.session.backend.imLogin.reloginSever()
                    }
                }
            }

            TabBar {
                id: tabs
                Layout.fillWidth: true
                TabButton { text: panel.session.unreadTotal > 0 ? qsTr("消息 (%1)").arg(panel.session.unreadTotal) : qsTr("消息") }
                TabButton { text: qsTr("联系人") }
                TabButton { text: qsTr("群组") }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabs.currentIndex

                ListView {
                    objectName: "conversationList"
                    clip: true
                    model: panel.session.conversations
                    delegate: ItemDelegate {
                        width: ListView.view.width
                        height: 62
                        highlighted: model.cid === panel.session.openConversation
                        onClicked: panel.open(model.cid, model.kind, model.name)
                        contentItem: RowLayout {
                            spacing: 10
                            Avatar { name: model.name; group: model.kind === "group" }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                RowLayout {
                                    Label {
                                        Layout.fillWidth: true
                                        text: model.name
                                        textFormat: Text.PlainText
                                        font.bold: true
                                        elide: Text.ElideRight
                                    }
                                    Label { text: Logic.formatTime(model.time); color: theme.muted; font.pixelSize: 11 }
                                }
                                RowLayout {
                                    Label {
                                        Layout.fillWidth: true
                                        text: model.preview
                                        textFormat: Text.PlainText
                                        color: theme.muted
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: 12
                                    }
                                    Rectangle {
                                        visible: model.unread > 0
                                        radius: height / 2
                                        color: theme.danger
                                        implicitHeight: 18
                                        implicitWidth: Math.max(18, unreadLabel.implicitWidth + 10)
                                        Label {
                                            id: unreadLabel
                                            anchors.centerIn: parent
                                            text: model.unread > 99 ? "99+" : model.unread
                                            color: "white"
                                            font.pixelSize: 11
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: parent.count === 0
                        text: qsTr("还没有会话")
                        color: theme.muted
                    }
                }

                ListView {
                    clip: true
                    model: panel.session.contacts
                    delegate: ItemDelegate {
                        width: ListView.view.width
                        height: 56
                        onClicked: panel.open(model.uid, "user", model.name)
                        contentItem: RowLayout {
                            spacing: 10
                            Avatar { name: model.name }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label { text: model.name; textFormat: Text.PlainText; font.bold: true }
                                Label {
                                    Layout.fillWidth: true
                                    text: model.department + (model.signature.length > 0 ? "  " + model.signature : "")
                                    textFormat: Text.PlainText
                                    color: theme.muted
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                }

                ListView {
                    clip: true
                    model: Object.keys(panel.session.groups)
                    delegate: ItemDelegate {
                        width: ListView.view.width
                        height: 52
                        readonly property string room: modelData
                        onClicked: panel.open(room, "group", panel.session.groups[room].name)
                        contentItem: RowLayout {
                            spacing: 10
                            Avatar { name: panel.session.groups[room] ? panel.session.groups[room].name : ""; group: true }
                            Label {
                                Layout.fillWidth: true
                                text: panel.session.groups[room] ? panel.session.groups[room].name : room
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                        }
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: parent.count === 0
                        text: qsTr("还没有群组")
                        color: theme.muted
                    }
                }
            }

            MainBottomOperating {
                Layout.fillWidth: true
                onSettings: panel.showSettings()
                onWorkbench: panel.session.openWorkbench()
                onCreateGroup: groupCreate.open()
                onAbout: panel.showAbout()
            }
        }

        Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: theme.line }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ChatView {
                id: chat
                anchors.fill: parent
                visible: panel.session.openConversation.length > 0
                session: panel.session
            }
            Label {
                anchors.centerIn: parent
                visible: !chat.visible
                text: qsTr("选择一个会话开始聊天")
                color: theme.muted
                font.pixelSize: 16
            }
        }
    }

    function open(id, kind, name) {
        session.openChat(id, kind, name)
        chat.kind = kind
        chat.title = name
        chat.conversation = id
        chat.reload()
        tabs.currentIndex = 0
    }

    MenuPage {
        id: menu
        onSwitchUser: panel.switchUser()
        onRelogin: panel.relogin()
        onAbout: panel.showAbout()
        onQuit: panel.quit()
    }
    PersonalizedSignature { id: signature; session: panel.session }
    GroupCreate { id: groupCreate; session: panel.session }
}
