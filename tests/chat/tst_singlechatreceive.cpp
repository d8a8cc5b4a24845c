// The one-to-one receive path, stanza by stanza, without a server: what reaches the front end, what
// plays the sound, which rooms are entered.
#include <gloox/chatstate.h>
#include <gloox/client.h>
#include <gloox/message.h>
#include <gloox/messagesession.h>
#include <gloox/receipt.h>

#include <QSignalSpy>
#include <QtTest>

#include "chat/chatpayload.h"
#include "chat/roominvitation.h"
#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "im/loginserver.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"

namespace {

// What a stanza carries besides its body. Composing and Receipt are the extensions standard
// clients send on their own, without a body.
enum class Extra { None, Composing, Receipt };
// Delivered means a signal to the front end and the sound; RoomEntered means the sound and an
// entered room but no signal; Dropped means none of these.
enum class Outcome { Delivered, Dropped, RoomEntered };

// Only the start of the record, which goes on with a space and the path of the tone. Hence the
// searches by filter and startsWith; an exact comparison needs the path added.
const QString soundLine = QStringLiteral("收到单聊消息，播放声音1");

}  // namespace

// Needed for QTest columns and QFETCH, which keep their values as QVariant. The macros belong at
// global scope, ahead of the class that uses the types.
Q_DECLARE_METATYPE(gloox::Message::MessageType)
Q_DECLARE_METATYPE(Extra)
Q_DECLARE_METATYPE(Outcome)

class TestSingleChatReceive : public QObject {
    Q_OBJECT
    SingleChat* chat = SingleChat::getInstance();
    // Never connected: room joins it is asked for go nowhere, but the rooms are entered.
    gloox::Client* client = new gloox::Client(gloox::JID("7pq1@127.0.0.1/PC1"), "unused");
    // Made as the last step of initTestCase, once the rooms' side has been set up.
    std::unique_ptr<LogCapture> log;

private slots:
    void initTestCase() {
        // The host in the invitation rows has to agree with this value; it is set before
        // RoomInvitation is first asked for.
        qputenv("BRIMLO_CONFERENCE_HOST", "conference.127.0.0.1");
        RoomInvitation::getInstance();
        // Plays the part of a login. SingleChat, fetched as a member, and RoomInvitation both
        // exist by now, which matters because a signal does not reach receivers connected later.
        emit LoginServer::getInstance()->clientConnected(client);
        log = std::make_unique<LogCapture>();
    }
    // Runs before every row, so the records counted are those of one message. Rooms entered by
    // earlier rows stay entered.
    void init() { log->clear(); }

    // shown: the text the front end gets, "%T" standing for the receiver's clock plus one second.
    // room: a room whose entry the row decides (entered, or still free to enter).
    void outcomes_data() {
        QTest::addColumn<gloox::Message::MessageType>("type");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Extra>("extra");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("shown");
        // Compared for delivered rows only; the 0 in the other rows is a filler.
        QTest::addColumn<int>("gid");
        QTest::addColumn<QString>("room");
        // Hides the member of the same name: inside this function chat is a message type, not the
        // SingleChat instance.
        const auto chat = gloox::Message::Chat;
        const QString peer = QStringLiteral("7pq2@127.0.0.1/peer");
        const QString payload = QStringLiteral("{\"type\":\"text\",\"data\":\"hi\",\"send_time\":\"7\"}");

        // The object is written anew: the keys come out in alphabetical order whatever order they
        // had, indented by four spaces and with a newline at the end. The sender's "7" gives way
        // to the receiver's time.
        QTest::newRow("payload gets the receiver's time")
            << chat << peer << payload << Extra::None << Outcome::Delivered
            << QStringLiteral(
                   "{\n    \"data\": \"hi\",\n    \"send_time\": \"%T\",\n    \"type\": \"text\"\n}\n")
            << 2 << QString();
        // A missing send_time is not added, so such a message reaches the front end without a
        // time.
        QTest::newRow("object without send_time is only indented")
            << chat << peer << QStringLiteral("{\"type\":\"text\"}") << Extra::None << Outcome::Delivered
            << QStringLiteral("{\n    \"type\": \"text\"\n}\n") << 2 << QString();
        // Only a send_time at the top level of an object is replaced; one inside an array keeps
        // the sender's value, though the text is indented as well.
        QTest::newRow("array keeps its inner send_time")
            << chat << peer << QStringLiteral("[1,{\"send_time\":\"7\"}]") << Extra::None
            << Outcome::Delivered
            << QStringLiteral("[\n    1,\n    {\n        \"send_time\": \"7\"\n    }\n]\n") << 2 << QString();
        QTest::newRow("plain text unchanged")
            << chat << peer << QStringLiteral("plain <text> & more") << Extra::None << Outcome::Delivered
            << QStringLiteral("plain <text> & more") << 2 << QString();
        // The bare quote after a ends the string too early, so the text does not parse. It has to
        // be passed on exactly as it came, not emptied or cut.
        QTest::newRow("broken json unchanged")
            << chat << peer << QStringLiteral("{\"type\":\"text\",\"data\":\"a\"b\"}") << Extra::None
            << Outcome::Delivered << QStringLiteral("{\"type\":\"text\",\"data\":\"a\"b\"}") << 2
            << QString();
        QTest::newRow("receipt unchanged")
            << chat << peer << QStringLiteral("callbackmsg/ab-12") << Extra::None << Outcome::Delivered
            << QStringLiteral("callbackmsg/ab-12") << 2 << QString();
        QTest::newRow("normal type is a message too")
            << gloox::Message::Normal << peer << QStringLiteral("x") << Extra::None << Outcome::Delivered
            << QStringLiteral("x") << 2 << QString();
        // The gid is the number behind "pq", here 345; the 12 in front of it is not used.
        QTest::newRow("sender 12pq345")
            << chat << QStringLiteral("12pq345@127.0.0.1/r") << QStringLiteral("x") << Extra::None
            << Outcome::Delivered << QStringLiteral("x") << 345 << QString();
        // Nothing follows "pq", so the gid is 0, and the message is delivered all the same.
        QTest::newRow("sender 12pq") << chat << QStringLiteral("12pq@127.0.0.1/r") << QStringLiteral("x")
                                     << Extra::None << Outcome::Delivered << QStringLiteral("x") << 0
                                     << QString();
        // The number behind the first "pq" counts and the second "pq" ends it: 7, neither 9 nor
        // 79.
        QTest::newRow("sender 12pq7pq9")
            << chat << QStringLiteral("12pq7pq9@127.0.0.1/r") << QStringLiteral("x") << Extra::None
            << Outcome::Delivered << QStringLiteral("x") << 7 << QString();

        // The body is the payload that the first row delivers, so the type Error alone has to
        // cause the drop.
        QTest::newRow("bounce of our own message") << gloox::Message::Error << peer << payload << Extra::None
                                                   << Outcome::Dropped << QString() << 0 << QString();
        QTest::newRow("chat state without body") << chat << peer << QString() << Extra::Composing
                                                 << Outcome::Dropped << QString() << 0 << QString();
        QTest::newRow("standard receipt without body")
            << chat << peer << QString() << Extra::Receipt << Outcome::Dropped << QString() << 0 << QString();
        // Shows that the missing body is enough for a drop; the two rows above reach the same
        // result with an extension present.
        QTest::newRow("empty chat") << chat << peer << QString() << Extra::None << Outcome::Dropped
                                    << QString() << 0 << QString();

        // The sender is the bare address of a room on the configured service. Its text is not
        // shown to the user; the room is entered instead.
        QTest::newRow("invitation of a room")
            << gloox::Message::Normal << QStringLiteral("invited1@conference.127.0.0.1")
            << QStringLiteral("you are invited") << Extra::None << Outcome::RoomEntered << QString() << 0
            << QStringLiteral("invited1@conference.127.0.0.1");
        // The sender has to be checked before the empty body is dropped, or an invitation without
        // text would be lost.
        QTest::newRow("invitation without body")
            << gloox::Message::Normal << QStringLiteral("invited2@conference.127.0.0.1") << QString()
            << Extra::None << Outcome::RoomEntered << QString() << 0
            << QStringLiteral("invited2@conference.127.0.0.1");
        // The room has to be entered under the lower-case host. The probe at the end of outcomes
        // uses that spelling and would find a free room if the case had been kept.
        QTest::newRow("conference host in another case")
            << gloox::Message::Normal << QStringLiteral("invited3@Conference.127.0.0.1")
            << QStringLiteral("x") << Extra::None << Outcome::RoomEntered << QString() << 0
            << QStringLiteral("invited3@conference.127.0.0.1");
        // The name ops has no user number and the host is not the conference service, so it is
        // neither user nor room. The room column checks that the name was not moved to the
        // conference host and entered there.
        QTest::newRow("non-user outside the conference service")
            << chat << QStringLiteral("ops@127.0.0.1/r") << QStringLiteral("join me") << Extra::None
            << Outcome::Dropped << QString() << 0 << QStringLiteral("ops@conference.127.0.0.1");
        // A host that merely begins with "conference" is not enough. The room of the same name on
        // the own service has to stay free.
        QTest::newRow("conference service of another server")
            << gloox::Message::Normal << QStringLiteral("invited4@conference.elsewhere")
            << QStringLiteral("x") << Extra::None << Outcome::Dropped << QString() << 0
            << QStringLiteral("invited4@conference.127.0.0.1");
        // An address without a room name. The room column is the name that would result from
        // entering it anyway, and it has to be still free.
        QTest::newRow("conference service itself")
            << gloox::Message::Normal << QStringLiteral("conference.127.0.0.1") << QStringLiteral("service")
            << Extra::None << Outcome::Dropped << QString() << 0 << QStringLiteral("@conference.127.0.0.1");
    }
    void outcomes() {
        QFETCH(gloox::Message::MessageType, type);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(Extra, extra);
        QFETCH(Outcome, outcome);
        QFETCH(QString, shown);
        QFETCH(int, gid);
        QFETCH(QString, room);

        gloox::Message message(type, gloox::JID("7pq1@127.0.0.1/PC1"), body.toStdString());
        message.setFrom(gloox::JID(from.toStdString()));
        // The message takes over the extension, so it is not deleted here.
        if (extra == Extra::Composing) {
            message.addExtension(new gloox::ChatState(gloox::ChatStateComposing));
        } else if (extra == Extra::Receipt) {
            message.addExtension(new gloox::Receipt(gloox::Receipt::Received, "m-1"));
        }
        QSignalSpy delivered(chat, &SingleChat::getSingleMsg);
        // The clock is read on both sides of the call, because the time the handler writes lies
        // somewhere between the two readings.
        const quint32 before = chatpayload::currentSendTime();
        chat->handleMessage(message);
        const quint32 after = chatpayload::currentSendTime();

        QCOMPARE(delivered.count(), outcome == Outcome::Delivered ? 1 : 0);
        if (outcome == Outcome::Delivered) {
            const QString got = delivered.first().at(0).toString();
            bool matches = false;
            // Tries each second of the window. At a reading of 100 the text has to hold "101", as
            // the receiver writes its clock plus one. replace() changes the string it is called
            // on, so it works on a copy and each round starts with "%T" again. Rows without "%T"
            // are settled in the first round.
            for (quint32 t = before; t <= after && !matches; ++t) {
                matches = got == QString(shown).replace(QStringLiteral("%T"), QString::number(t + 1));
            }
            QVERIFY2(matches, qPrintable(got));
            QCOMPARE(delivered.first().at(1).toInt(), gid);
        }
        // The sound only for what the user gets to see: a message or the room it calls into; the record
        // names the tone's file after one space.
        QCOMPARE(log->lines().filter(soundLine).size(), outcome == Outcome::Dropped ? 0 : 1);
        if (outcome != Outcome::Dropped) {
            // Compares the full record, so the path has to be that of msg1.wav in the mysound
            // folder beside the program.
            QCOMPARE(log->count(soundLine + QLatin1Char(' ') + QCoreApplication::applicationDirPath() +
                                QStringLiteral("/mysound/msg1.wav")),
                     1);
        }
        if (!room.isEmpty()) {
            // Entered rooms refuse a second join; a room not entered takes this one.
            const bool joinedNow = TalkRoomIntface::_sgetInstance()->_bAddGroudRoom(room, QString());
            // The probe enters the room if it was free, so every row with a room needs a name that
            // no other row or test uses.
            QCOMPARE(joinedNow, outcome != Outcome::RoomEntered);
        }
    }

    // A message that opens a session: the session's record is written once and before the message's own
    // records, whatever becomes of the message. next: the start of the record that follows it, if any.
    void sessionRecordComesFirst_data() {
        QTest::addColumn<gloox::Message::MessageType>("type");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        // Left empty when no record is to follow, as for a message without a body; the test then
        // checks that the search finds nothing.
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("delivered");
        const QString peer = QStringLiteral("7pq2@127.0.0.1/peer");
        QTest::newRow("payload") << gloox::Message::Chat << peer
                                 << QStringLiteral("{\"type\":\"text\",\"send_time\":\"7\"}") << soundLine
                                 << true;
        QTest::newRow("receipt") << gloox::Message::Chat << peer << QStringLiteral("callbackmsg/u-1")
                                 << soundLine << true;
        // A drop is still logged, with the sender's full address behind the text, so the record
        // can be told from that of another sender.
        QTest::newRow("bounce") << gloox::Message::Error << peer << QStringLiteral("x")
                                << QStringLiteral("单聊消息发送失败，已丢弃: ") + peer << false;
        QTest::newRow("without body") << gloox::Message::Chat << peer << QString() << QString() << false;
        // Not delivered, yet followed by the sound: entering a room plays it too. The name
        // invited5 is not used in outcomes, so the room is still free here.
        QTest::newRow("invitation") << gloox::Message::Normal
                                    << QStringLiteral("invited5@conference.127.0.0.1") << QString()
                                    << soundLine << false;
        QTest::newRow("neither user nor room")
            << gloox::Message::Chat << QStringLiteral("ops@127.0.0.1/r") << QStringLiteral("x")
            << QStringLiteral("单聊消息发送者不是用户也不是群，已丢弃: ops@127.0.0.1/r") << false;
    }
    void sessionRecordComesFirst() {
        QFETCH(gloox::Message::MessageType, type);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(QString, next);
        QFETCH(bool, delivered);

        gloox::Message message(type, gloox::JID("7pq1@127.0.0.1/PC1"), body.toStdString());
        message.setFrom(gloox::JID(from.toStdString()));
        QSignalSpy spy(chat, &SingleChat::getSingleMsg);
        // As the library does it: the new session first, then its first message.
        auto* session = new gloox::MessageSession(client, message.from());
        // Announces the session on its own; the record may be written here or together with the
        // message below, as long as it comes first.
        chat->handleMessageSession(session);
        chat->handleMessage(message, session);

        QCOMPARE(spy.count(), delivered ? 1 : 0);
        const QStringList lines = log->lines();
        // Compares whole lines, and has to come before the position is used: it rules out an index
        // of -1, which would pass as "earlier" in the check below.
        QCOMPARE(lines.count(QStringLiteral("handleMessageSession")), 1);
        const int sessionRecord = lines.indexOf(QStringLiteral("handleMessageSession"));
        int nextRecord = -1;
        // Finds the first line that starts with next and stops there. With an empty next the loop
        // does not run at all, since every line starts with an empty text and the first one would
        // match.
        for (int i = 0; i < lines.size() && nextRecord < 0 && !next.isEmpty(); ++i) {
            nextRecord = lines.at(i).startsWith(next) ? i : -1;
        }
        // Works both ways: an expected record has to be there, and for an empty next the index has
        // to be still -1.
        QCOMPARE(nextRecord >= 0, !next.isEmpty());
        if (nextRecord >= 0) {
            // Prints the whole log on failure, because the order of the lines is what went wrong.
            QVERIFY2(sessionRecord < nextRecord, qPrintable(lines.join(QLatin1Char('\n'))));
        }
    }

    // Two sessions opened before the first one's message came: one record each, none held back.
    void sessionRecordOfEverySession() {
        auto* first = new gloox::MessageSession(client, gloox::JID("7pq3@127.0.0.1/a"));
        auto* second = new gloox::MessageSession(client, gloox::JID("7pq4@127.0.0.1/b"));
        chat->handleMessageSession(first);
        chat->handleMessageSession(second);
        // One record after two sessions: the latest one may wait for its message, but a second
        // session must not overwrite the record of the first.
        QCOMPARE(log->count(QStringLiteral("handleMessageSession")), 1);
        gloox::Message message(gloox::Message::Chat, gloox::JID("7pq1@127.0.0.1/PC1"), "x");
        message.setFrom(gloox::JID("7pq4@127.0.0.1/b"));
        // The message belongs to the second session while the first has had none. It brings the
        // record still due, which makes two in all and no duplicate.
        chat->handleMessage(message, second);
        QCOMPARE(log->count(QStringLiteral("handleMessageSession")), 2);
    }
};

BRIMLO_TEST_MAIN(TestSingleChatReceive)
#include "tst_singlechatreceive.moc"
