// The room receive path, stanza by stanza, without a server: what a room relays reaches the front end
// with its routing text, or is dropped without a sound.
#include <gloox/client.h>
#include <gloox/connectionbase.h>
#include <gloox/delayeddelivery.h>
#include <gloox/message.h>
#include <gloox/mucroom.h>
#include <gloox/tag.h>

#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "chat/roominvitation.h"
#include "chat/talkroomintface.h"
#include "im/loginserver.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"

namespace {

// How the stanza of a row is marked as history. Current and Legacy stand for the two wire forms of
// a delay stamp, and the receive path has to drop both; None leaves the message without a stamp.
enum class Delay { None, Current, Legacy };

// The full address each stanza is sent to, and the receiver part of the expected routing text. Its
// user part, 7pq1, is also the nickname that room() puts into the room address, so a message from
// nickname 7pq1 is the client's own.
const QString self = QStringLiteral("7pq1@127.0.0.1/PC1");
// The whole record of the sound, with nothing after it. dropRules looks it up with indexOf, which
// matches entire lines, so a suffix added to the record would break the order check there.
const QString soundLine = QStringLiteral("收到群消息,播放声音2");

// Builds the extension by parsing a tag, because the constructor that takes an address and a stamp
// does not go through the old form. The stamp is the same moment as the current one in dropRules,
// written without dashes or a zone. The tag may die on return since its values have been read by
// then; the caller takes the returned object and hands it to a message.
gloox::DelayedDelivery* legacyDelay() {
    gloox::Tag x("x");
    x.setXmlns("jabber:x:delay");
    x.addAttribute("stamp", "20200115T10:30:00");
    return new gloox::DelayedDelivery(&x);
}

// A connection that is up and keeps what the client sends.
class RecordingConnection : public gloox::ConnectionBase {
public:
    // The state has to be set by hand because connect() does nothing here. gloox writes only to a
    // connection whose state is connected, so without this line nothing would reach send() and
    // each count would be zero.
    RecordingConnection() : gloox::ConnectionBase(nullptr) { m_state = gloox::StateConnected; }
    gloox::ConnectionError connect() override { return gloox::ConnNoError; }
    gloox::ConnectionError recv(int) override { return gloox::ConnNoError; }
    // Adds one entry per call, and true tells the client that the data went out. Nothing is parsed
    // or answered, so a query sent through here stays without a reply.
    bool send(const std::string& data) override {
        sent.push_back(data);
        return true;
    }
    gloox::ConnectionError receive() override { return gloox::ConnNoError; }
    void disconnect() override {}
    void getStatistics(long int& totalIn, long int& totalOut) override { totalIn = totalOut = 0; }
    gloox::ConnectionBase* newInstance() const override { return new RecordingConnection(); }

    // Counts the entries that contain the text, not its occurrences: an entry that holds the text
    // twice adds one. With the entries "ab", "abab" and "c", countOf("ab") is 2.
    int countOf(const std::string& text) const {
        return int(std::count_if(sent.begin(), sent.end(), [&text](const std::string& data) {
            return data.find(text) != std::string::npos;
        }));
    }

    std::vector<std::string> sent;
};

}  // namespace

// QTest columns and QFETCH store their values as QVariant, which needs these types declared. The
// macro has to stand at global scope and before the first use in the class below.
Q_DECLARE_METATYPE(gloox::Message::MessageType)
Q_DECLARE_METATYPE(Delay)

class TestRoomReceive : public QObject {
    Q_OBJECT
    // Never connected: what the handler sends back goes nowhere, but the rooms it enters are entered.
    gloox::Client* client = new gloox::Client(gloox::JID(self.toStdString()), "unused");
    // Keeps the rooms alive for the whole run instead of one row. The handler is given plain
    // pointers, so a room freed at the end of a row could leave a dangling pointer behind for the
    // next.
    std::vector<std::unique_ptr<gloox::MUCRoom>> rooms;
    std::unique_ptr<LogCapture> log;

    gloox::MUCRoom* room(const QString& name) {
        const std::string jid = (name + QStringLiteral("@conference.127.0.0.1/7pq1")).toStdString();
        rooms.push_back(std::make_unique<gloox::MUCRoom>(client, gloox::JID(jid),
                                                         RoomInvitation::getInstance(), nullptr));
        return rooms.back().get();
    }

private slots:
    void initTestCase() {
        // Has to match the domain that room() and the rows use, and is set before the singletons
        // are first asked for.
        qputenv("BRIMLO_CONFERENCE_HOST", "conference.127.0.0.1");
        // Created before the signal below is emitted: a Qt signal reaches only the connections
        // that exist at that moment.
        RoomInvitation::getInstance();
        emit LoginServer::getInstance()->clientConnected(client);
        // Enters "known" ahead of all rows, so that they start from a room already entered. True
        // means that the room was new.
        QVERIFY(TalkRoomIntface::_sgetInstance()->_bAddGroudRoom(QStringLiteral("known@conference.127.0.0.1"),
                                                                 QString()));
        log = std::make_unique<LogCapture>();
    }
    // QTest calls this before every data row, so the log counts are per row. The entered rooms are
    // not reset, which is why rows about a room not entered use names of their own.
    void init() { log->clear(); }

    // sender: the nickname in the room, empty for the room itself. A delivered stanza reaches the front
    // end with its body first and "sender/receiver/id" second, whether the room was entered before or not.
    void dropRules_data() {
        QTest::addColumn<QString>("roomName");
        QTest::addColumn<gloox::Message::MessageType>("type");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Delay>("delay");
        QTest::addColumn<bool>("priv");
        QTest::addColumn<bool>("delivered");
        const auto groupchat = gloox::Message::Groupchat;
        const QString text = QStringLiteral("{\"type\":\"text\",\"data\":\"收到\"}");

        // The plain case; the rows after it change a field or two of it, so a failing row points
        // to the rule at fault.
        QTest::newRow("occupant's message")
            << "known" << groupchat << "7pq56" << text << Delay::None << false << true;
        // The reflection is not filtered out: the front end gets its own message back through the
        // same path as everyone else's.
        QTest::newRow("own message reflected")
            << "known" << groupchat << "7pq1" << text << Delay::None << false << true;
        // Expects the same routing text as a groupchat message from that nickname; neither the
        // type nor the private flag shows in what the front end gets.
        QTest::newRow("private message of an occupant")
            << "known" << gloox::Message::Chat << "7pq56" << text << Delay::None << true << true;
        QTest::newRow("body that is no payload") << "known" << groupchat << "7pq56"
                                                 << "<b>plain</b>" << Delay::None << false << true;
        // Would come out changed if the body were ever used as a format string on its way to the
        // log or the front end.
        QTest::newRow("body with percent signs") << "known" << groupchat << "7pq56"
                                                 << "100% %s %d %n" << Delay::None << false << true;
        QTest::newRow("room not entered yet")
            << "fresh" << groupchat << "7pq56" << text << Delay::None << false << true;

        // An empty body stands for the notices a room sends about itself; it is dropped although
        // the sender is an ordinary occupant.
        QTest::newRow("status notice without body")
            << "known" << groupchat << "7pq56" << QString() << Delay::None << false << false;
        QTest::newRow("history with a delay stamp")
            << "known" << groupchat << "7pq56" << text << Delay::Current << false << false;
        QTest::newRow("history with a legacy delay stamp")
            << "known" << groupchat << "7pq56" << text << Delay::Legacy << false << false;
        // An empty nickname leaves the address without a resource, which is how a room speaks for
        // itself. The body is a valid payload, so only the sender can be the reason for the drop.
        QTest::newRow("said by the room itself")
            << "known" << groupchat << QString() << text << Delay::None << false << false;
        // Same sender and body as the reflected message above; only the type Error makes the
        // difference.
        QTest::newRow("bounce of our own message")
            << "known" << gloox::Message::Error << "7pq1" << text << Delay::None << false << false;
        // The delay stamp causes the drop. The room must still be free afterwards, so the drop has
        // to be decided before the room is entered.
        QTest::newRow("dropped from a room not entered")
            << "untouched" << groupchat << "7pq56" << text << Delay::Current << false << false;
    }
    void dropRules() {
        QFETCH(QString, roomName);
        QFETCH(gloox::Message::MessageType, type);
        QFETCH(QString, sender);
        QFETCH(QString, body);
        QFETCH(Delay, delay);
        QFETCH(bool, priv);
        QFETCH(bool, delivered);

        const QString roomJid = roomName + QStringLiteral("@conference.127.0.0.1");
        gloox::Message message(type, gloox::JID(self.toStdString()), body.toStdString());
        gloox::JID from(roomJid.toStdString());
        from.setResource(sender.toStdString());
        message.setFrom(from);
        message.setID("m-42");
        // The message owns the extension from here on, so neither branch deletes it.
        if (delay == Delay::Current) {
            message.addExtension(new gloox::DelayedDelivery(from, "2020-01-15T10:30:00Z"));
        } else if (delay == Delay::Legacy) {
            message.addExtension(legacyDelay());
        }
        QSignalSpy spy(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg);
        RoomInvitation::getInstance()->handleMUCMessage(room(roomName), message, priv);

        // Compared right after the call without any waiting: the signal has to be emitted before
        // the handler returns.
        QCOMPARE(spy.count(), delivered ? 1 : 0);
        QCOMPARE(log->lines().filter(soundLine).size(), delivered ? 1 : 0);
        if (delivered) {
            QCOMPARE(log->count(soundLine), 1);
            QCOMPARE(log->count(QStringLiteral("群收到消息内容 ") + body), 1);
            // indexOf gives -1 for a line that is missing, and that would pass as "earlier"; the
            // counts above have to come first to rule it out.
            QVERIFY(log->lines().indexOf(soundLine) <
                    log->lines().indexOf(QStringLiteral("群收到消息内容 ") + body));
            QCOMPARE(spy.first().at(0).toString(), body);
            QCOMPARE(spy.first().at(1).toString(),
                     roomJid + QLatin1Char('/') + sender + QLatin1Char('/') + self + QStringLiteral("/m-42"));
        }
        // A delivered message enters its room; a dropped one leaves it alone.
        if (roomName != QLatin1String("known")) {
            // Tries to enter the room and reads the answer: "fresh" was entered by its message, so
            // the join is refused; "untouched" is still free, so it succeeds. The probe itself
            // enters the room, so a name serves one row only. "known" is left out because it was
            // entered in initTestCase and would be refused either way.
            QCOMPARE(TalkRoomIntface::_sgetInstance()->_bAddGroudRoom(roomJid, QString()), !delivered);
        }
    }

    // Where the room shows occupants' own addresses, a message under a nickname that is not its speaker's
    // account is dropped: no one speaks as another member. Where it shows none, the nickname is taken.
    void nicknameMustBeItsSpeakersAccount_data() {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("speaker");  // the occupant's own address; empty when the room hides it
        QTest::addColumn<bool>("delivered");
        // Nickname and user part of the address agree; the resource PC2 plays no part in the
        // comparison.
        QTest::newRow("own account") << "7pq9"
                                     << "7pq9@127.0.0.1/PC2" << true;
        QTest::newRow("another member's account") << "7pq3"
                                                  << "7pq2@127.0.0.1/PC2" << false;
        QTest::newRow("a name that is no account") << "boss"
                                                   << "7pq2@127.0.0.1/PC2" << false;
        QTest::newRow("address hidden by the room") << "7pq3"
                                                    << "" << true;
    }
    void nicknameMustBeItsSpeakersAccount() {
        QFETCH(QString, nick);
        QFETCH(QString, speaker);
        QFETCH(bool, delivered);
        gloox::MUCRoom* known = room(QStringLiteral("known"));
        // This address and the next are locals that the participant points to, so they have to
        // live until the second presence call has returned.
        const gloox::JID nickJid(("known@conference.127.0.0.1/" + nick).toStdString());
        const gloox::JID speakerJid(speaker.toStdString());
        // The braces set the pointers not filled in below to null; left unset they would hold
        // garbage that a handler could follow.
        gloox::MUCRoomParticipant participant{};
        participant.nick = const_cast<gloox::JID*>(&nickJid);
        // A null address is how gloox says that the room does not show who is behind a nickname.
        participant.jid = speaker.isEmpty() ? nullptr : const_cast<gloox::JID*>(&speakerJid);
        participant.affiliation = gloox::AffiliationMember;
        participant.role = gloox::RoleParticipant;
        // Has to come before the message: the presence is what links the nickname to an address,
        // and the message carries the nickname alone.
        RoomInvitation::getInstance()->handleMUCParticipantPresence(
            known, participant, gloox::Presence(gloox::Presence::Available, nickJid));

        gloox::Message message(gloox::Message::Groupchat, gloox::JID(self.toStdString()),
                               R"({"type":"text"})");
        message.setFrom(nickJid);
        QSignalSpy spy(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg);
        RoomInvitation::getInstance()->handleMUCMessage(known, message, false);
        QCOMPARE(spy.count(), delivered ? 1 : 0);

        // Once that occupant has left, its nickname is free for whoever takes it next.
        RoomInvitation::getInstance()->handleMUCParticipantPresence(
            known, participant, gloox::Presence(gloox::Presence::Unavailable, nickJid));
        // The same message again, now delivered in every row, since no address is tied to the
        // nickname any more. The spy keeps counting: 1 + 1 = 2 for an accepted nickname, 0 + 1 = 1
        // for a refused one.
        RoomInvitation::getInstance()->handleMUCMessage(known, message, false);
        QCOMPARE(spy.count(), delivered ? 2 : 1);
    }

    // A flood of room messages asks the server for the room's information once a second, not once a message.
    void floodOfMessagesAsksForTheRoomOnce() {
        // A client of its own, because the shared one has no connection that could record a query.
        // The client takes over the connection, so the plain pointer is valid as long as the
        // client is; the room is declared later and so is destroyed first.
        gloox::Client connected(gloox::JID(self.toStdString()), "unused");
        auto* connection = new RecordingConnection();
        connected.setConnectionImpl(connection);
        gloox::MUCRoom known(&connected, gloox::JID("known@conference.127.0.0.1/7pq1"),
                             RoomInvitation::getInstance(), nullptr);
        QSignalSpy spy(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg);
        for (int i = 0; i < 100; ++i) {
            gloox::Message message(gloox::Message::Groupchat, gloox::JID(self.toStdString()),
                                   R"({"type":"text"})");
            message.setFrom(gloox::JID("known@conference.127.0.0.1/7pq9"));
            RoomInvitation::getInstance()->handleMUCMessage(&known, message, false);
        }
        // All hundred come through: the limit is on the query, not on the messages.
        QCOMPARE(spy.count(), 100);
        // Exactly one, since zero would mean that the room's information was never asked for.
        QCOMPARE(connection->countOf("http://jabber.org/protocol/disco#info"), 1);
    }

    // A peer's huge body reaches the front end whole; its log line keeps only the start and the length.
    void hugeBodyIsLoggedInPart() {
        // The frame around the text has 25 characters, so the body is 1048576 + 25 = 1048601
        // characters long.
        const QString body =
            QStringLiteral(R"({"type":"text","data":"%1"})").arg(QString(1 << 20, QLatin1Char('x')));
        gloox::Message message(gloox::Message::Groupchat, gloox::JID(self.toStdString()), body.toStdString());
        message.setFrom(gloox::JID("known@conference.127.0.0.1/7pq9"));
        QSignalSpy spy(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg);
        log->clear();
        RoomInvitation::getInstance()->handleMUCMessage(room(QStringLiteral("known")), message, false);

        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toString(), body);
        const QStringList logged = log->lines().filter(QStringLiteral("群收到消息内容 "));
        QCOMPARE(logged.size(), 1);
        // Prints the length on failure, not the line, which could be a megabyte long.
        QVERIFY2(logged.first().size() < 5000, qPrintable(QString::number(logged.first().size())));
        // The first hundred characters are 23 of the frame and 77 times x, so the kept part has to
        // begin at the start of the body.
        QVERIFY(logged.first().startsWith(QStringLiteral("群收到消息内容 ") + body.left(100)));
        // The length is that of the whole body, here "(1048601 字符)", not of the part that was
        // kept.
        QVERIFY(logged.first().endsWith(QStringLiteral("(%1 字符)").arg(body.size())));
    }
};

BRIMLO_TEST_MAIN(TestRoomReceive)
#include "tst_roomreceive.moc"
