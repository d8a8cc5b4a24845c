import QtQuick 2.15
import QtTest 1.15
import "../../qml"
import "../../qml/session"

// The members window of a group: how many, one's own role, and each member in the room or offline.
TestCase {
    id: test
    name: "GroupMembers"
    width: 500
    height: 600
    when: windowShown

    readonly property string room: "1700@conference.127.0.0.1"

    Component { id: fakeBackend; FakeBackend {} }
    Component { id: sessionComponent; Session {} }
    Component { id: membersComponent; GroupMembers {} }

    property var fake
    property var session
    property var members

    function init() {
        fake = createTemporaryObject(fakeBackend, test)
        session = createTemporaryObject(sessionComponent, test, { backend: fake, secondMs: 20 })
        session.login("alice", "pw")
        fake.webLogin.sigReplyMessage(JSON.stringify({
            flag: true, JSESSIONID1: "0123456789abcdef0123456789abcdef",
            user: { uid: "1", oid: "2", name: "Alice", signature: "" },
            im: { port: 5299, password: "im-pw", domain: "127.0.0.1" }
        }))
        session.groups.remember(room, "组", ["5", "6"])
        members = createTemporaryObject(membersComponent, test, { session: session, room: room })
    }

    // The popup goes before the session it shows, the session before its back end.
    function cleanup() {
        members.destroy()
        wait(0)
        session.destroy()
        wait(0)
    }

    function statusTexts() {
        var texts = []
        var items = [members.contentItem]
        for (var i = 0; i < items.length; ++i) {
            if (items[i].objectName === "memberStatus")
                texts.push(items[i].text)
            for (var c = 0; c < items[i].children.length; ++c)
                items.push(items[i].children[c])
        }
        return texts.sort()
    }

    function test_headingAndPresence_data() {
        return [
            { tag: "before the room said", occupants: [], heading: "2 位成员", statuses: ["离线", "离线"] },
            { tag: "owner, one member away", occupants: [["2pq1", true, "owner", true], ["2pq5", true, "member", false]],
              heading: "3 位成员 · 你是群主", statuses: ["在线", "离线", "群主 · 在线"] },
            { tag: "admin", occupants: [["2pq1", true, "admin", true]],
              heading: "3 位成员 · 你是管理员", statuses: ["离线", "离线", "管理员 · 在线"] },
            { tag: "member who left", occupants: [["2pq1", true, "member", true], ["2pq6", true, "member", false],
                                                  ["2pq6", false, "member", false]],
              heading: "3 位成员 · 你是成员", statuses: ["在线", "离线", "离线"] },
            { tag: "someone not in the list joins", occupants: [["2pq1", true, "owner", true],
                                                                 ["2pq9", true, "member", false]],
              heading: "4 位成员 · 你是群主", statuses: ["在线", "离线", "离线", "群主 · 在线"] }
        ]
    }

    function test_headingAndPresence(row) {
        for (var i = 0; i < row.occupants.length; ++i) {
            var o = row.occupants[i]
            fake.rooms.roomOccupantChanged(room, o[0], o[1], o[2], o[3])
        }
        members.open()
        tryVerify(function () { return members.opened })
        waitForRendering(members.contentItem)
        compare(findChild(members.contentItem, "membersHeading").text, row.heading)
        compare(statusTexts(), row.statuses.slice().sort())
        members.close()
    }
}
