import QtQuick 2.15
import FileIo 1.0
import "../qml/session"

// The list search of the front end and the one before it over the same lists; see search_bench.cpp.
QtObject {
    id: root

    property ListModel chatModel: ListModel {}
    property ListModel contactModel: ListModel {}
    property QtObject chats: QtObject { property var model: root.chatModel }
    property QtObject contacts: QtObject { property var model: root.contactModel }
    property QtObject groups: QtObject { property var list: [] }

    property Search client: Search { chats: root.chats; contacts: root.contacts; groups: root.groups }
    property SearchBaseline previous: SearchBaseline {
        fileIo: FileIo {}
        chats: root.chats
        contacts: root.contacts
        groups: root.groups
    }

    // users: [{ uid, name, login }]; the first conversations of them are listed as conversations too.
    function fill(users, conversations, rooms) {
        contactModel.clear()
        chatModel.clear()
        for (var i = 0; i < users.length; ++i) {
            contactModel.append({ "uid": users[i].uid, "name": users[i].name, "login": users[i].login,
                                  "department": "", "signature": "" })
            if (i < conversations)
                chatModel.append({ "cid": users[i].uid, "kind": "user", "name": users[i].name, "preview": "" })
        }
        groups.list = rooms
    }

    // A message arrives in the newest conversation.
    property int arrivals: 0
    function messageArrives() {
        arrivals += 1
        chatModel.setProperty(0, "preview", "消息 " + arrivals)
    }

}
