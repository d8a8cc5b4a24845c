// Who is in a room, as the front end learns it: one report per occupant's coming and going.
#include <gloox/client.h>
#include <gloox/mucroom.h>
#include <gloox/presence.h>

#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "chat/roominvitation.h"
#include "chat/talkroomintface.h"
#include "im/loginserver.h"
#include "support/testenvironment.h"

// Needed for the affiliation column: QTest stores its data by meta type, and QFETCH reads it back
// by the same type.
Q_DECLARE_METATYPE(gloox::MUCRoomAffiliation)

class TestRoomOccupants : public QObject {
    Q_OBJECT
    // Never connected: the handler is fed by hand.
    gloox::Client* client = new gloox::Client(gloox::JID("7pq1@127.0.0.1/PC1"), "unused");
    std::unique_ptr<gloox::MUCRoom> room;

private slots:
    void initTestCase() {
        // Set before the client is announced, so whoever reads the host from then on finds the one
        // used in the room's JID.
        qputenv("BRIMLO_CONFERENCE_HOST", "conference.127.0.0.1");
        // Takes the place of a login: listeners are handed the client although it has no
        // connection.
        emit LoginServer::getInstance()->clientConnected(client);
        // The resource of this JID, 7pq1, is the client's own nick. RoomInvitation is the room's
        // handler, and the test calls that same object directly.
        room = std::make_unique<gloox::MUCRoom>(client, gloox::JID("1700@conference.127.0.0.1/7pq1"),
                                                RoomInvitation::getInstance(), nullptr);
    }

    void occupantsReported_data() {
        QTest::addColumn<QString>("nick");
        // Carried as an int and cast back to the presence type when the stanza is built.
        QTest::addColumn<int>("presence");
        QTest::addColumn<gloox::MUCRoomAffiliation>("affiliation");
        QTest::addColumn<bool>("self");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("affiliationName");
        QTest::newRow("owner, oneself") << "7pq1" << int(gloox::Presence::Available)
                                        << gloox::AffiliationOwner << true << true << "owner";
        QTest::newRow("member comes") << "7pq2" << int(gloox::Presence::Available) << gloox::AffiliationMember
                                      << false << true << "member";
        // Away still means present; of the presence types used here just Unavailable reports the
        // occupant as gone.
        QTest::newRow("member away is still there")
            << "7pq2" << int(gloox::Presence::Away) << gloox::AffiliationMember << false << true << "member";
        QTest::newRow("member leaves") << "7pq2" << int(gloox::Presence::Unavailable)
                                       << gloox::AffiliationMember << false << false << "member";
        QTest::newRow("admin") << "7pq3" << int(gloox::Presence::Available) << gloox::AffiliationAdmin
                               << false << true << "admin";
        QTest::newRow("visitor without affiliation")
            << "7pq4" << int(gloox::Presence::Available) << gloox::AffiliationNone << false << true << "none";
    }
    void occupantsReported() {
        QFETCH(QString, nick);
        QFETCH(int, presence);
        QFETCH(gloox::MUCRoomAffiliation, affiliation);
        QFETCH(bool, self);
        QFETCH(bool, present);
        QFETCH(QString, affiliationName);
        // A fresh spy for each row, so the count covers that row's call alone.
        QSignalSpy changed(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::roomOccupantChanged);
        gloox::JID nickJid(("1700@conference.127.0.0.1/" + nick).toStdString());
        // The braces zero the members not set below, so the handler finds null pointers there and
        // not random ones.
        gloox::MUCRoomParticipant participant{};
        // Points to the local JID, whose resource is the nick; it must stay alive during the
        // handler call.
        participant.nick = &nickJid;
        participant.affiliation = affiliation;
        participant.role = gloox::RoleParticipant;
        participant.flags = self ? gloox::UserSelf : 0;
        gloox::Presence stanza(static_cast<gloox::Presence::PresenceType>(presence), nickJid);
        RoomInvitation::getInstance()->handleMUCParticipantPresence(room.get(), participant, stanza);
        // No waiting: the report has to be out when the handler returns, and exactly once, so a
        // missing or doubled signal fails.
        QCOMPARE(changed.size(), 1);
        const QList<QVariant> report = changed.at(0);
        QCOMPARE(report.at(0).toString(), QStringLiteral("1700@conference.127.0.0.1"));
        QCOMPARE(report.at(1).toString(), nick);
        QCOMPARE(report.at(2).toBool(), present);
        QCOMPARE(report.at(3).toString(), affiliationName);
        QCOMPARE(report.at(4).toBool(), self);
    }
};

BRIMLO_TEST_MAIN(TestRoomOccupants)
#include "tst_roomoccupants.moc"
