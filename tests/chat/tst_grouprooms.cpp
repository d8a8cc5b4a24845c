/*
 * Drives group chat from end to end: the client under test creates, joins and uses rooms on a real
 * Prosody server while three peers watch from outside. What the client reports arrives as
 * TalkRoomIntface signals and is collected in vectors; what it sends is read from the peers'
 * received messages. Tests wait for a condition while the event loop runs. To show that something
 * was not sent, they usually wait for a later message and then look back. The login, the rooms and
 * the occupant reports last for the whole run, so the order of the tests matters.
 */
#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>

#include "chat/chatpayload.h"
#include "chat/mucroomconfighandlertest.h"
#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "support/imclientfixture.h"
#include "support/testenvironment.h"

namespace {

// One _sig_appendGroudMsg. The routing text joins its parts with slashes: the room, the sender's
// nick and the receiving account's address come first, and the message id comes last.
struct RoomMessage {
    QString body;
    QString routing;
};

// Filled by position from the arguments of _sig_cteatGroudObj, so the fields must stay in the
// order of the signal.
struct CreatedRoom {
    QString memberList, roomJid, name, creationTime;
};

// Also filled by position, from roomOccupantChanged. self marks the report about the client's own
// presence.
struct OccupantReport {
    QString room, nick;
    bool present;
    QString affiliation;
    bool self;
};

// The room passes an invitation on in its own name, so the sender is the bare room address and not
// the person who invited.
bool isInvitationFrom(const PeerMessage& m, const QString& roomJid) {
    return m.type == QLatin1String("normal") && m.from == roomJid;
}

}  // namespace

// Qt Test runs the slots in the order they are declared. invitationMakesTheClientJoin sets lobby,
// and the later tests that use lobby depend on it having run and on the client still being in that
// room; moving or running them alone breaks them.
class TestGroupRooms : public QObject {
    Q_OBJECT
    ProsodyFixture prosody;
    ImClientFixture im;
    TalkRoomIntface* rooms = TalkRoomIntface::_sgetInstance();
    std::unique_ptr<XmppPeer> member12, member34, member56;
    QVector<RoomMessage> roomMessages;
    QVector<CreatedRoom> created;
    QVector<OccupantReport> occupantReports;
    QString lobby;  // a room member56 owns
    // Counts up so that each marker has its own text and a marker from an earlier call cannot be
    // taken for the new one.
    int markers = 0;

    QString conference(const QString& name) const {
        return name + QLatin1Char('@') + prosody.conferenceHost();
    }

    // Searches from the oldest message kept, including those that came before the call, so a match
    // may be found at once. init empties the list between tests; within one test the condition has
    // to be specific enough not to hit an earlier message. found is written only on success.
    bool waitForRoomMessage(const std::function<bool(const RoomMessage&)>& matches,
                            RoomMessage* found = nullptr, int timeoutMs = 10000) {
        const auto match = [&] {
            for (const RoomMessage& m : roomMessages) {
                if (matches(m)) {
                    if (found != nullptr) {
                        *found = m;
                    }
                    return true;
                }
            }
            return false;
        };
        return QTest::qWaitFor(match, timeoutMs);
    }
    bool clientIsIn(XmppPeer& peer, const QString& roomJid) {
        // Occupants are addressed as room/nick, and the client uses its account name as nick, so
        // its presence in guild comes from an address ending in /7pq1.
        const QString occupant = roomJid + QLatin1Char('/') + im.account();
        return peer.waitForMessage(
            [&](const PeerMessage& m) { return m.type == QLatin1String("available") && m.from == occupant; });
    }
    // Sends the peer a message from the client and waits for it: whatever the client sent that peer before
    // has arrived by then.
    bool markerArrives(XmppPeer& peer) {
        const QString marker = QStringLiteral("marker-%1").arg(++markers);
        // The address is cut at the slash, leaving the bare account. The marker serves both as
        // text and as message id.
        SingleChat::getInstance()->sendMsg(0, marker, peer.fullJid().section(QLatin1Char('/'), 0, 0), marker,
                                           false, QStringLiteral("n"));
        return peer.waitForMessage([&](const PeerMessage& m) { return m.body.contains(marker); });
    }
    // The latest report of the nick in the room, as the front end would hold it.
    const OccupantReport* latestReport(const QString& room, const QString& nick) const {
        // Reports are only ever appended and are not cleared between tests, so the search runs
        // from the end to find the current state. The result points into the vector: read it
        // before the event loop runs again, as a new report may move the elements.
        for (auto it = occupantReports.rbegin(); it != occupantReports.rend(); ++it) {
            if (it->room == room && it->nick == nick) {
                return &*it;
            }
        }
        return nullptr;
    }
    bool waitForReport(const QString& room, const QString& nick, bool present) {
        // Looks at the newest report alone, so someone who came and then left does not count as
        // present. No report at all satisfies neither present nor absent.
        return QTest::qWaitFor([&] {
            const OccupantReport* report = latestReport(room, nick);
            return report != nullptr && report->present == present;
        });
    }
    static bool hasReceived(const XmppPeer& peer, const std::function<bool(const PeerMessage&)>& matches) {
        // Keeps one list for both iterators. Unlike waitForMessage this does not wait, so call it
        // only once the message in question must already have arrived.
        const QList<PeerMessage> messages = peer.messages();
        return std::any_of(messages.begin(), messages.end(), matches);
    }
    CreatedRoom create(const QString& memberList, const QString& users) {
        // Clearing first makes entry 0 the room of this call. CreateGroupRoom emits its signal
        // before it returns, so no wait is needed; if none was emitted, value(0) gives a room with
        // empty fields and the comparisons that follow fail.
        created.clear();
        rooms->CreateGroupRoom(QStringLiteral("研发组"), memberList, users, QStringLiteral("赵六"),
                               QStringLiteral("n-1"));
        return created.value(0);
    }

private slots:
    void initTestCase() {
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(im.createAccounts(prosody, {"7pq12", "7pq34", "7pq56"}));
        prosody.applyToEnvironment();
        // Connected before the login so that no report of the session is lost.
        connect(rooms, &TalkRoomIntface::_sig_appendGroudMsg, this,
                [this](const QString& body, const QString& routing) {
                    roomMessages.append({body, routing});
                });
        connect(rooms, &TalkRoomIntface::_sig_cteatGroudObj, this,
                [this](const QString& list, const QString& jid, const QString& name, const QString& time) {
                    created.append({list, jid, name, time});
                });
        connect(rooms, &TalkRoomIntface::roomOccupantChanged, this,
                [this](const QString& room, const QString& nick, bool present, const QString& affiliation,
                       bool self) {
                    occupantReports.append({room, nick, present, affiliation, self});
                });
        // Made at start-up by the program: room invitations arrive through it.
        SingleChat::getInstance();
        member12 = im.connectPeer(prosody, QStringLiteral("7pq12"));
        member34 = im.connectPeer(prosody, QStringLiteral("7pq34"));
        member56 = im.connectPeer(prosody, QStringLiteral("7pq56"));
        QVERIFY(member12 && member34 && member56);
        QVERIFY(im.logIn(prosody.port()));
    }
    // Runs before each test and each data row, so waits cannot be met by messages from an earlier
    // one. occupantReports is left alone, because a client that stays in a room is not reported
    // again for the next test.
    void init() {
        roomMessages.clear();
        member12->clear();
        member34->clear();
        member56->clear();
    }

    // The list follows the Creating rule: what comes after the last comma is dropped. "12,34"
    // therefore invites only 12, and "12" invites nobody.
    void createInvitesByTheMemberListRule_data() {
        QTest::addColumn<QString>("memberList");
        QTest::addColumn<bool>("invites12");
        QTest::addColumn<bool>("invites34");
        QTest::newRow("12,34,") << "12,34," << true << true;
        QTest::newRow("12,34") << "12,34" << true << false;
        QTest::newRow("12") << "12" << false << false;
    }
    void createInvitesByTheMemberListRule() {
        QFETCH(QString, memberList);
        QFETCH(bool, invites12);
        QFETCH(bool, invites34);
        QElapsedTimer timer;
        timer.start();
        // Taken on both sides of the call, as the exact creation time is not known beforehand; the
        // reported one has to lie between them, ends included.
        const quint32 before = chatpayload::currentSendTime();
        const CreatedRoom room = create(memberList, QStringLiteral("甲,乙"));
        // Creating a room holds the caller for at least a second, and callers have to allow for
        // that.
        QVERIFY(timer.elapsed() >= 1000);
        const quint32 after = chatpayload::currentSendTime();

        QCOMPARE(room.memberList, memberList);
        QCOMPARE(room.name, QStringLiteral("研发组"));
        QVERIFY(room.creationTime.toUInt() >= before && room.creationTime.toUInt() <= after);
        // The creation time doubles as the room's name: a time of 1700000000 gives the room
        // 1700000000 on the conference host.
        QCOMPARE(room.roomJid, conference(room.creationTime));

        // The creator's notice comes back from the room.
        RoomMessage notice;
        QVERIFY(waitForRoomMessage(
            [&](const RoomMessage& m) { return m.body.contains(QStringLiteral("赵六邀请甲,乙加入了本群")); },
            &notice));
        // The notice is a groupgeneral body, in which uuid comes before name. The text between
        // these two ends holds the send time, which is not known exactly, so only the ends are
        // compared.
        QVERIFY(notice.body.startsWith(
            QStringLiteral("{\"type\":\"groupgeneral\",\"data\":\"赵六邀请甲,乙加入了本群\"")));
        QVERIFY(notice.body.endsWith(
            QStringLiteral("\"uuid\":\"n-1\",\"name\":\"赵六\",\"groupname\":\"研发组\"}")));
        QVERIFY2(notice.routing.startsWith(room.roomJid + QLatin1Char('/') + im.account() + QLatin1Char('/') +
                                           im.bareJid(im.account()) + QStringLiteral("/PC")),
                 qPrintable(notice.routing));

        const auto invitation = [&](const PeerMessage& m) { return isInvitationFrom(m, room.roomJid); };
        if (!invites12 && !invites34) {
            // Nothing the client sends marks the moment the invitations would go out: a bounded look.
            QVERIFY(!member12->waitForMessage(invitation, 300));
            QVERIFY(!member34->waitForMessage(invitation, 300));
            return;
        }
        // The invitations go out together: once one has arrived, a later message comes after all of them.
        QVERIFY((invites12 ? member12 : member34)->waitForMessage(invitation));
        // Both peers get a marker, the uninvited one too. After it, a missing invitation is a real
        // result and not just a slow one: for "12,34" member12 must have one and member34 must
        // not.
        QVERIFY(markerArrives(*member12));
        QVERIFY(markerArrives(*member34));
        QCOMPARE(hasReceived(*member12, invitation), invites12);
        QCOMPARE(hasReceived(*member34, invitation), invites34);
    }

    void createdRoomHasTheFixedConfiguration() {
        const CreatedRoom room = create(QStringLiteral("12,"), QStringLiteral("甲"));
        // The creator's account on a second connection is the room's owner and may read the form back.
        std::unique_ptr<XmppPeer> owner = im.connectPeer(prosody, im.account(), QStringLiteral("owner"));
        QVERIFY(owner);
        const QMap<QString, QStringList> form = owner->roomConfiguration(room.roomJid);
        // An empty form would mean that the configuration could not be read at all, which is worth
        // telling apart from a wrong setting.
        QVERIFY(!form.isEmpty());
        // A boolean field may be spelled as a digit or as a word. A field missing from the form
        // gives an empty list, which is neither true nor false, so its check fails.
        const auto isTrue = [](const QStringList& v) {
            return v == QStringList{"1"} || v == QStringList{"true"};
        };
        const auto isFalse = [](const QStringList& v) {
            return v == QStringList{"0"} || v == QStringList{"false"};
        };
        QVERIFY(isTrue(form.value("muc#roomconfig_persistentroom")));
        QVERIFY(isTrue(form.value("muc#roomconfig_membersonly")));
        QVERIFY(isTrue(form.value("muc#roomconfig_changesubject")));
        QVERIFY(isFalse(form.value("muc#roomconfig_publicroom")));
        QVERIFY(isTrue(form.value("muc#roomconfig_moderatedroom")));
        // This field holds several values, so the roles are looked for one by one and their order
        // does not matter.
        QVERIFY(form.value("muc#roomconfig_presencebroadcast").contains("participant"));
        QVERIFY(form.value("muc#roomconfig_presencebroadcast").contains("moderator"));
    }

    // The owner's room set up as this client sets up its own rooms; the client joins on the invitation
    // and must learn of everyone in it, the owner first of all, and of later comings and goings.
    void invitedClientLearnsEveryOccupant() {
        const QString room = conference(QStringLiteral("guild"));
        QVERIFY(member12->joinRoom(room, QStringLiteral("7pq12")));
        // Uses the form that the client's own configuration handler submits, so a change to that
        // handler changes this room as well. It has to be in force before the invitation goes out.
        QVERIFY(member12->configureRoom(room, &MUCRoomConfigHandlerTest::submittedForm));
        member12->invite(room, im.bareJid(im.account()));
        QVERIFY(clientIsIn(*member12, room));
        // The room names those present before it confirms the newcomer's own presence.
        QVERIFY(waitForReport(room, im.account(), true));
        // Both pointers lead into occupantReports and are used up before the next wait, which
        // could append to it.
        const OccupantReport* self = latestReport(room, im.account());
        QCOMPARE(self->affiliation, QStringLiteral("member"));
        QVERIFY(self->self);
        // Looked up without waiting: the client's own presence has been reported by now, so the
        // owner's must have been too.
        const OccupantReport* owner = latestReport(room, QStringLiteral("7pq12"));
        QVERIFY2(owner != nullptr, "the owner in the room is not reported to an invited member");
        QVERIFY(owner->present);
        QCOMPARE(owner->affiliation, QStringLiteral("owner"));
        QVERIFY(!owner->self);

        const QString third = room + QStringLiteral("/7pq34");
        member12->invite(room, im.bareJid(QStringLiteral("7pq34")));
        QVERIFY(member34->waitForMessage([&](const PeerMessage& m) { return isInvitationFrom(m, room); }));
        QVERIFY(member34->joinRoom(room, QStringLiteral("7pq34")));
        QVERIFY(waitForReport(room, QStringLiteral("7pq34"), true));
        QCOMPARE(latestReport(room, QStringLiteral("7pq34"))->affiliation, QStringLiteral("member"));
        QVERIFY(member12->waitForMessage(
            [&](const PeerMessage& m) { return m.type == QLatin1String("available") && m.from == third; }));

        member34->leaveRoom(room);
        QVERIFY(waitForReport(room, QStringLiteral("7pq34"), false));
        QVERIFY(member12->waitForMessage(
            [&](const PeerMessage& m) { return m.type == QLatin1String("unavailable") && m.from == third; }));
        // One member's departure must not mark the others as gone.
        QVERIFY(latestReport(room, QStringLiteral("7pq12"))->present);
        QVERIFY(latestReport(room, im.account())->present);
    }

    // A member of a room this client made sees the client, its owner, in it.
    void membersSeeTheOwnerOfARoomTheClientMade() {
        const CreatedRoom room = create(QStringLiteral("12,"), QStringLiteral("甲"));
        // The invitation comes first because the room admits members only.
        QVERIFY(member12->waitForMessage(
            [&](const PeerMessage& m) { return isInvitationFrom(m, room.roomJid); }));
        QVERIFY(member12->joinRoom(room.roomJid, QStringLiteral("7pq12")));
        // The room sends the others' presence before the joiner's own, which joinRoom waits for.
        QVERIFY(hasReceived(*member12, [&](const PeerMessage& m) {
            return m.type == QLatin1String("available") &&
                   m.from == room.roomJid + QLatin1Char('/') + im.account();
        }));
        // Here the newcomer is reported to the client as the room's owner; the test before it
        // covers the client as an invited member.
        QVERIFY(waitForReport(room.roomJid, QStringLiteral("7pq12"), true));
        QVERIFY(waitForReport(room.roomJid, im.account(), true));
        QCOMPARE(latestReport(room.roomJid, im.account())->affiliation, QStringLiteral("owner"));
    }

    void inviteeJoinsAndMembersConverse() {
        const CreatedRoom room = create(QStringLiteral("12,"), QStringLiteral("甲"));
        QVERIFY(member12->waitForMessage(
            [&](const PeerMessage& m) { return isInvitationFrom(m, room.roomJid); }));
        QVERIFY(member12->joinRoom(room.roomJid, QStringLiteral("7pq12")));

        rooms->sendGroudRoomMsg(0, QStringLiteral("大家好"), room.roomJid, QStringLiteral("赵六"),
                                QStringLiteral("研发组"), QStringLiteral("m-1"));
        PeerMessage got;
        // viaRoom limits the match to what the room delivered. The copy in got is the reference
        // for the checks that follow: sender address, body and message id.
        QVERIFY(member12->waitForMessage(
            [](const PeerMessage& m) { return m.viaRoom && m.body.contains(QStringLiteral("大家好")); },
            10000, &got));
        QCOMPARE(got.from, room.roomJid + QLatin1Char('/') + im.account());
        // The sender's own message comes back through the room, unchanged.
        RoomMessage own;
        // Compares whole bodies, so the sender has to see exactly the text that the other members
        // received, send time included.
        QVERIFY(waitForRoomMessage([&](const RoomMessage& m) { return m.body == got.body; }, &own));
        QVERIFY(own.routing.startsWith(got.from + QLatin1Char('/')));
        QVERIFY(own.routing.endsWith(QLatin1Char('/') + got.id));

        // The peer writes this body by hand, without a send time or names. The client has to pass
        // it on as it stands, not reject it or fill it in.
        member12->sendToRoom(room.roomJid, QStringLiteral("{\"type\":\"text\",\"data\":\"收到\"}"));
        RoomMessage reply;
        QVERIFY(waitForRoomMessage(
            [](const RoomMessage& m) { return m.body.contains(QStringLiteral("收到")); }, &reply));
        QCOMPARE(reply.body, QStringLiteral("{\"type\":\"text\",\"data\":\"收到\"}"));
        QVERIFY(
            reply.routing.startsWith(room.roomJid + QStringLiteral("/7pq12/") + im.bareJid(im.account())));
    }

    // A room of someone else: the client joins from the invitation alone, and drops the replayed history.
    void invitationMakesTheClientJoin() {
        // Kept in the member because later tests go on using this room with the client in it.
        lobby = conference(QStringLiteral("lobby"));
        QVERIFY(member56->joinRoom(lobby, QStringLiteral("7pq56")));
        member56->sendToRoom(lobby, QStringLiteral("history before the client came"));
        // Back from the room: it is in the room's history.
        QVERIFY(member56->waitForMessage([](const PeerMessage& m) {
            return m.viaRoom && m.body == QLatin1String("history before the client came");
        }));
        // Drops what the peer has seen so far, so the next wait looks only at what follows the
        // invitation.
        member56->clear();
        member56->invite(lobby, im.bareJid(im.account()));
        QVERIFY(clientIsIn(*member56, lobby));

        member56->sendToRoom(lobby, QStringLiteral("live"));
        QVERIFY(waitForRoomMessage([](const RoomMessage& m) { return m.body == QLatin1String("live"); }));
        // The room replays its history before live messages, on the same connection.
        QCOMPARE(roomMessages.size(), 1);
        // Entered already: a second join is refused.
        QVERIFY(!rooms->_bAddGroudRoom(lobby, QString()));
    }

    // Turned away while someone else is still setting the room up, the client tries again.
    void joiningARoomBeingCreated() {
        const QString room = conference(QStringLiteral("workshop"));
        // Makes the peer leave the room it is about to create locked. The setting is switched back
        // right after the join so that rooms it creates later open normally.
        member56->keepNewRoomsLocked(true);
        QVERIFY(member56->joinRoom(room, QStringLiteral("7pq56")));
        member56->keepNewRoomsLocked(false);
        // True means only that the join was started: the room is still locked and the client is
        // not in it yet.
        QVERIFY(rooms->_bAddGroudRoom(room, QString()));
        // A message after the join on the same connection: once it has arrived, the server has turned the
        // join away.
        SingleChat::getInstance()->sendMsg(0, QStringLiteral("after join"),
                                           im.bareJid(QStringLiteral("7pq56")), QStringLiteral("j-1"), false,
                                           QStringLiteral("n"));
        QVERIFY(member56->waitForMessage(
            [](const PeerMessage& m) { return m.body.contains(QStringLiteral("after join")); }));
        // From here the test makes no further join call, so the client can appear in the room only
        // through its own retry.
        member56->unlockRoom(room);
        QVERIFY(clientIsIn(*member56, room));
    }

    // The room's own stanzas name it in the server's spelling; entered under another text, it is entered
    // again under that one.
    void roomEnteredUnderAnotherTextIsEnteredUnderItsOwnName() {
        QVERIFY(member56->joinRoom(conference(QStringLiteral("atelier")), QStringLiteral("7pq56")));
        // Room names are case-insensitive on the server but differ as text in the client's
        // registry. The join under "Atelier" is accepted and leads into the peer's room "atelier".
        QVERIFY(rooms->_bAddGroudRoom(conference(QStringLiteral("Atelier")), QString()));
        QVERIFY(clientIsIn(*member56, conference(QStringLiteral("atelier"))));
        // Once a message after that presence has reached the client, it has handled the presence.
        member56->sendToRoom(conference(QStringLiteral("atelier")), QStringLiteral("after presence"));
        QVERIFY(waitForRoomMessage(
            [](const RoomMessage& m) { return m.body == QLatin1String("after presence"); }));
        // A refused join shows that the lower-case name is now registered too, although the test
        // never joined under it.
        QVERIFY(!rooms->_bAddGroudRoom(conference(QStringLiteral("atelier")), QString()));
    }

    // A message for a room that is not joined does not go out, and the front end is told which one.
    void sendingNeedsTheExactRegistryKey() {
        // Has to be in place before the first send, because the failure is expected by the time
        // that call returns.
        QSignalSpy notSent(rooms, &TalkRoomIntface::sendGroudRoomMsgFailed);
        // Upper case names the same room to the server, but the client looks rooms up by exact
        // text and finds none.
        rooms->sendGroudRoomMsg(0, QStringLiteral("wrong case"), lobby.toUpper(), QStringLiteral("n"),
                                QStringLiteral("g"), QStringLiteral("c-1"));
        QCOMPARE(notSent.size(), 1);
        QCOMPARE(notSent.first(), (QVariantList{QStringLiteral("c-1"), lobby.toUpper()}));
        rooms->sendGroudRoomMsg(0, QStringLiteral("right case"), lobby, QStringLiteral("n"),
                                QStringLiteral("g"), QStringLiteral("c-2"));
        // Still one failure, so the second send went through under the exact key.
        QCOMPARE(notSent.size(), 1);
        QVERIFY(member56->waitForMessage(
            [](const PeerMessage& m) { return m.viaRoom && m.body.contains(QStringLiteral("right case")); }));
        // The wrong-case message would have been sent before the right-case one, which has
        // arrived, so its absence is final.
        for (const PeerMessage& m : member56->messages()) {
            QVERIFY(!m.body.contains(QStringLiteral("wrong case")));
        }
    }

    void shakingHasNoRoomForm() {
        // Type 4 gives an empty group body. The message still goes out to the room, as a stanza
        // without a body element, and the text sent after it shows when it must have arrived.
        rooms->sendGroudRoomMsg(4, QStringLiteral("shake"), lobby, QStringLiteral("n"), QStringLiteral("g"),
                                QStringLiteral("s-1"));
        rooms->sendGroudRoomMsg(0, QStringLiteral("after shake"), lobby, QStringLiteral("n"),
                                QStringLiteral("g"), QStringLiteral("s-2"));
        QVERIFY(member56->waitForMessage([](const PeerMessage& m) {
            return m.viaRoom && m.body.contains(QStringLiteral("after shake"));
        }));
        // Matches the attribute as it stands in the raw XML, single quotes included. Naming the
        // client as sender keeps bodiless messages from others out of the count.
        const QString from = QStringLiteral("from='%1/%2'").arg(lobby, im.account());
        int emptyMessages = 0;
        for (const QString& xml : member56->incomingXml()) {
            if (xml.startsWith(QStringLiteral("<message")) && xml.contains(from) &&
                !xml.contains(QStringLiteral("<body"))) {
                ++emptyMessages;
            }
        }
        // The text that follows has a body and is not counted, so the one stanza left is the
        // shake.
        QCOMPARE(emptyMessages, 1);
    }

    void addAndRemoveMembersWithNotices() {
        const CreatedRoom room = create(QStringLiteral("12,"), QStringLiteral("甲"));
        QElapsedTimer timer;
        timer.start();
        // "56" needs no trailing comma here: changing members takes a list without commas as a
        // single id, while creating a room from the same text would invite nobody.
        rooms->_vAddGroudUser(QStringLiteral("56"), QStringLiteral("王五"), room.roomJid,
                              QStringLiteral("研发组"), QStringLiteral("赵六"), QStringLiteral("a-1"));
        QVERIFY(timer.elapsed() >= 1000);
        QVERIFY(member56->waitForMessage(
            [&](const PeerMessage& m) { return isInvitationFrom(m, room.roomJid); }));
        QVERIFY(waitForRoomMessage([](const RoomMessage& m) {
            return m.body.contains(QStringLiteral("\"data\":\"赵六邀请王五加入了本群\""));
        }));
        // The peer has to be in the room to receive the removal notice and to be kicked from it.
        QVERIFY(member56->joinRoom(room.roomJid, QStringLiteral("7pq56")));

        // Leaves only the removal in the list, so the positions compared below belong to it.
        member56->clear();
        rooms->_vDelGroudUser(QStringLiteral("56,"), QStringLiteral("王五"), room.roomJid,
                              QStringLiteral("研发组"), QStringLiteral("赵六"), QStringLiteral("d-1"));
        QVERIFY(member56->waitForMessage([&](const PeerMessage& m) {
            return m.type == QLatin1String("kicked") && m.from == room.roomJid;
        }));
        const QList<PeerMessage> seen = member56->messages();
        // -1 stands for not seen. The notice is checked for that first, since -1 would also be
        // smaller than the position of the kick. With the notice at 0 and the kick at 1, the
        // person removed has still been told.
        int noticeAt = -1, kickAt = -1;
        for (int i = 0; i < seen.size(); ++i) {
            if (seen[i].body.contains(QStringLiteral("\"data\":\"赵六将王五移出了本群\""))) {
                noticeAt = i;
            }
            if (seen[i].type == QLatin1String("kicked")) {
                kickAt = i;
            }
        }
        QVERIFY(noticeAt >= 0);
        QVERIFY(noticeAt < kickAt);
    }

    void unknownRoomChangesNothing() {
        const QString unknown = conference(QStringLiteral("nowhere"));
        rooms->_vAddGroudUser(QStringLiteral("12,"), QStringLiteral("甲"), unknown, QString(), QString(),
                              QString());
        rooms->_vDelGroudUser(QStringLiteral("12,"), QStringLiteral("甲"), unknown, QString(), QString(),
                              QString());
        // An invitation sent by mistake would have arrived before the marker, so finding none
        // afterwards settles it. The removal is covered only as far as it would send such a
        // message.
        QVERIFY(markerArrives(*member12));
        QVERIFY(
            !hasReceived(*member12, [](const PeerMessage& m) { return m.type == QLatin1String("normal"); }));
    }

    void groupChatWorksAgainAfterRelogin() {
        QVERIFY(im.relogin());
        // The test neither invites nor joins again: the client has to return by itself to the
        // rooms it was in. init has cleared the peer's messages, so this presence is from the new
        // session.
        QVERIFY(clientIsIn(*member56, lobby));
        member56->sendToRoom(lobby, QStringLiteral("after relogin"));
        QVERIFY(waitForRoomMessage(
            [](const RoomMessage& m) { return m.body == QLatin1String("after relogin"); }));
        // Receiving worked above; this covers sending, under the same room text as before the
        // relogin.
        rooms->sendGroudRoomMsg(0, QStringLiteral("back again"), lobby, QStringLiteral("n"),
                                QStringLiteral("g"), QStringLiteral("r-1"));
        QVERIFY(member56->waitForMessage(
            [](const PeerMessage& m) { return m.viaRoom && m.body.contains(QStringLiteral("back again")); }));
    }
};

BRIMLO_TEST_MAIN(TestGroupRooms)
#include "tst_grouprooms.moc"
