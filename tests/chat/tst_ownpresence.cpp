/*
 * Drives the client's singletons against a Prosody server and judges the result from the raw
 * stanzas a second account, the colleague, receives. Helpers turn those stanzas into statuses, and
 * others prove that chat and room messages still reach the client. The test functions run in
 * declaration order and share one login, one room and one colleague. Those that change the status
 * on the shared server put it back to online at the end, which the next ones rely on; the last one
 * moves to a server of its own and ends logged out.
 */
#include <QSignalSpy>
#include <QtTest>

#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "im/contactpresence.h"
#include "im/heartbeat.h"
#include "support/imclientfixture.h"
#include "support/testenvironment.h"

namespace {

// The client's presence as a contact's stanzas show it: "online", "away", "offline"; "" for none.
QString presenceIn(const QString& xml, const QString& clientBareJid) {
    // The slash after the bare JID demands a full JID: from='a@h/PC' counts for a@h, while
    // from='a@h', as in a subscription request, does not. Presence from the room carries the
    // room's JID and is left out too.
    if (!xml.startsWith(QLatin1String("<presence")) ||
        !xml.contains(QStringLiteral("from='%1/").arg(clientBareJid))) {
        return QString();
    }
    // Has to be tested before the general type check below, which would otherwise swallow it and
    // return "none".
    if (xml.contains(QLatin1String("type='unavailable'"))) {
        return QStringLiteral("offline");
    }
    if (xml.contains(QLatin1String("type="))) {
        return QString();  // subscriptions, errors
    }
    // Any show element counts as away, whatever its content; available presence without one is
    // online.
    return xml.contains(QLatin1String("<show>")) ? QStringLiteral("away") : QStringLiteral("online");
}

}  // namespace

// One's own presence as contacts see it, on the real server: online, away, invisible (privacy lists),
// across relogins, and on a server without privacy lists. Contacts are plain clients; 7pq2 and the client
// see each other's presence, and both are in a room of 7pq2's.
class TestOwnPresence : public QObject {
    Q_OBJECT
    ProsodyFixture prosody;
    ImClientFixture im;
    // Singletons that outlive each login, which is why a chosen status can be checked across
    // logout and relogin.
    ContactPresence* presence = ContactPresence::getInstance();
    TalkRoomIntface* rooms = TalkRoomIntface::_sgetInstance();
    std::unique_ptr<XmppPeer> colleague;  // 7pq2
    QStringList received;                 // one-to-one bodies
    QStringList roomBodies;
    QString room;
    // Shared by the helpers that send something and wait for it. The number makes each id or body
    // new, so a message left in the lists from an earlier step cannot satisfy a later wait.
    int markers = 0;

    QString clientJid() const { return im.bareJid(im.account()); }

    // The presence of the client that the peer saw last.
    QString seenBy(const XmppPeer& peer) const {
        // Stays empty if the peer has seen no presence of the client, which is a result of its
        // own: the phone in the first test expects exactly that.
        QString last;
        for (const QString& xml : peer.incomingXml()) {
            const QString status = presenceIn(xml, clientJid());
            if (!status.isEmpty()) {
                last = status;
            }
        }
        return last;
    }
    // Every presence of the client the peer saw, in order.
    QStringList allSeenBy(const XmppPeer& peer) const {
        // Keeps the whole sequence, so a short "online" before the final status shows up here
        // although seenBy() would hide it.
        QStringList all;
        for (const QString& xml : peer.incomingXml()) {
            const QString status = presenceIn(xml, clientJid());
            if (!status.isEmpty()) {
                all.append(status);
            }
        }
        return all;
    }
    // The server answers the peer's query after everything it sent the peer before.
    bool serverRoundTrip(XmppPeer& peer) {
        // Call this before asserting that something was not received; without it the stanza might
        // just be late. The id is later searched with its closing quote, so round-1 does not match
        // round-12.
        const QString id = QStringLiteral("round-%1").arg(++markers);
        peer.sendXml(QStringLiteral("<iq type='get' id='%1' to='%2'>"
                                    "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>")
                         .arg(id, prosody.domain()));
        return QTest::qWaitFor(
            [&] {
                // Kept in a local so that begin() and end() belong to the same list.
                const QStringList xml = peer.incomingXml();
                return std::any_of(xml.begin(), xml.end(),
                                   [&](const QString& s) { return s.contains("id='" + id + "'"); });
            },
            10000);
    }
    bool messageArrives() {
        // The colleague writes to the client's bare JID, and the slot connected in initTestCase()
        // puts the body into the received list. qWaitFor keeps the event loop running meanwhile,
        // so the signal can get through.
        const QString body = QStringLiteral("callbackmsg/m%1").arg(++markers);
        colleague->sendChat(clientJid(), body);
        return QTest::qWaitFor([&] { return received.contains(body); }, 10000);
    }
    bool roomDelivers() {
        // The same check by way of the room: the body has to come back through the room message
        // signal.
        const QString body = QStringLiteral("room-%1").arg(++markers);
        colleague->sendToRoom(room, body);
        return QTest::qWaitFor([&] { return roomBodies.contains(body); }, 10000);
    }
    bool clientInRoom() {
        // The client's nick in the room is its account name. This one waits for the colleague to
        // be told of the occupant, so after a clear() it proves a new join.
        const QString occupant = room + QLatin1Char('/') + im.account();
        return colleague->waitForMessage(
            [&](const PeerMessage& m) { return m.type == QLatin1String("available") && m.from == occupant; });
    }
    bool clientLeftRoom() const {
        // Does not wait: it looks at what the colleague has recorded up to now, so it means
        // something only after a step that gave the server time to report a departure.
        const QString occupant = room + QLatin1Char('/') + im.account();
        const QList<PeerMessage> messages = colleague->messages();
        return std::any_of(messages.begin(), messages.end(), [&](const PeerMessage& m) {
            return m.type == QLatin1String("unavailable") && m.from == occupant;
        });
    }
    bool askedBack() const {
        // Subscription requests come from the bare JID, hence the closing quote right after it,
        // where presenceIn() wants a slash.
        const QStringList all = colleague->incomingXml();
        return std::any_of(all.begin(), all.end(), [&](const QString& xml) {
            return xml.startsWith(QLatin1String("<presence")) &&
                   xml.contains(QLatin1String("type='subscribe'")) &&
                   xml.contains("from='" + clientJid() + "'");
        });
    }
    bool choose(const QString& status) {
        // Clearing comes first, so that the presence set off by the change is recorded and an
        // older stanza cannot pass for it. The return value says whether the status was accepted.
        colleague->clear();
        return presence->setOwnPresence(status);
    }

private slots:
    void initTestCase() {
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(im.createAccounts(prosody, {"7pq2"}));
        prosody.applyToEnvironment();
        // Connected before the login so that no message can arrive unnoticed.
        connect(SingleChat::getInstance(), &SingleChat::getSingleMsg, this,
                [this](const QString& body, int) { received.append(body); });
        connect(rooms, &TalkRoomIntface::_sig_appendGroudMsg, this,
                [this](const QString& body, const QString&) { roomBodies.append(body); });
        QVERIFY(im.logIn(prosody.port()));
        colleague = im.connectPeer(prosody, QStringLiteral("7pq2"));
        QVERIFY(colleague);
        // Mutual subscription: the client accepts a colleague's request and asks back.
        colleague->sendXml(QStringLiteral("<presence to='%1' type='subscribe'/>").arg(clientJid()));
        QTRY_VERIFY_WITH_TIMEOUT(askedBack(), 10000);
        // Grants the request the client has just made, so it has to follow askedBack(). From here
        // on each side sees the other's presence.
        colleague->sendXml(QStringLiteral("<presence to='%1' type='subscribed'/>").arg(clientJid()));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("online"), 10000);

        room = QStringLiteral("presence-room@") + prosody.conferenceHost();
        // The colleague enters first and then invites; the client's own join is the effect of the
        // invitation, and clientInRoom() waits for it.
        QVERIFY(colleague->joinRoom(room, QStringLiteral("7pq2")));
        colleague->invite(room, clientJid());
        QVERIFY(clientInRoom());
        // Support is found out some time after login. The tests choose "invisible" straight away
        // and expect it to be accepted, so the answer must be in before they start.
        QTRY_COMPARE_WITH_TIMEOUT(presence->invisibleSupport(), QStringLiteral("supported"), 10000);
    }
    void cleanupTestCase() { colleague.reset(); }

    void onlineAwayInvisibleOnline() {
        // Counts from the online state: away, invisible and online again make the three signals
        // expected at the end.
        QSignalSpy own(presence, &ContactPresence::ownPresenceChanged);
        QVERIFY(choose(QStringLiteral("away")));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("away"), 10000);

        QVERIFY(choose(QStringLiteral("invisible")));
        // Read without waiting: the client's own status has to be switched when the call returns,
        // while the contact hears of it later.
        QCOMPARE(presence->ownPresence(), QStringLiteral("invisible"));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("offline"), 10000);
        // Still reachable, still in the room.
        QVERIFY(messageArrives());
        QVERIFY(roomDelivers());
        // Contacts see the client go offline, but the room must not: the colleague, an occupant as
        // well, may not have been told that the client left.
        QVERIFY(!clientLeftRoom());
        // A contact who comes online now is not told otherwise.
        auto phone = im.connectPeer(prosody, QStringLiteral("7pq2"), QStringLiteral("phone"));
        QVERIFY(phone);
        // The phone is a second resource of the colleague's account. After the round trip,
        // whatever the server had to say about its contacts at login has arrived, so the empty
        // status below is a real absence.
        QVERIFY(serverRoundTrip(*phone));
        QCOMPARE(seenBy(*phone), QString());
        phone.reset();

        QVERIFY(choose(QStringLiteral("online")));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("online"), 10000);
        QVERIFY(!clientLeftRoom());
        QCOMPARE(own.size(), 3);
        QCOMPARE(own.last().at(0).toString(), QStringLiteral("online"));
    }

    void unknownStatusesAreRefused_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("empty") << "";
        QTest::newRow("busy") << "busy";
        // A status contacts can see but the user cannot choose. The row after it shows that the
        // comparison is case-sensitive.
        QTest::newRow("offline") << "offline";
        QTest::newRow("case") << "Invisible";
    }
    void unknownStatusesAreRefused() {
        QFETCH(QString, status);
        QVERIFY(!presence->setOwnPresence(status));
        // Counts on the previous test having gone back to online; a refused status must leave that
        // as it is.
        QCOMPARE(presence->ownPresence(), QStringLiteral("online"));
    }

    // The new connection sends no presence before the list is active: contacts never see it online.
    void invisibleSurvivesReloginAndLogin() {
        QVERIFY(choose(QStringLiteral("invisible")));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("offline"), 10000);
        // Drops the "offline" just seen and starts recording before the relogin, so all presence
        // of the new connection is covered by the check for "online".
        colleague->clear();
        QVERIFY(im.relogin());
        QVERIFY(clientInRoom());
        QVERIFY(messageArrives());
        QVERIFY(roomDelivers());
        // The contacts' presence is asked for even though the list stops the server's own probes.
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("online"),
                                  10000);
        QVERIFY(serverRoundTrip(*colleague));
        QVERIFY2(!allSeenBy(*colleague).contains(QStringLiteral("online")),
                 qPrintable(allSeenBy(*colleague).join(',')));

        QVERIFY(im.logOut());
        // After the logout, so that the record holds just what the next login causes.
        colleague->clear();
        QVERIFY(im.logIn(prosody.port()));
        // The choice is kept over a full logout and login, not just over a reconnect.
        QCOMPARE(presence->ownPresence(), QStringLiteral("invisible"));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("online"),
                                  10000);
        QVERIFY(clientInRoom());
        QVERIFY(messageArrives());
        QVERIFY(serverRoundTrip(*colleague));
        QVERIFY2(!allSeenBy(*colleague).contains(QStringLiteral("online")),
                 qPrintable(allSeenBy(*colleague).join(',')));

        QVERIFY(choose(QStringLiteral("online")));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("online"), 10000);
    }

    // Away from the first presence of the new connection on.
    void awaySurvivesRelogin() {
        QVERIFY(choose(QStringLiteral("away")));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("away"), 10000);
        colleague->clear();
        QVERIFY(im.relogin());
        QVERIFY(clientInRoom());
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("away"), 10000);
        // seenBy() looks at the last status only; the round trip and the full list rule out an
        // "online" sent just before the "away".
        QVERIFY(serverRoundTrip(*colleague));
        QVERIFY2(!allSeenBy(*colleague).contains(QStringLiteral("online")),
                 qPrintable(allSeenBy(*colleague).join(',')));
        QVERIFY(choose(QStringLiteral("online")));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("online"), 10000);
    }

    // The server goes away and comes back: the heartbeat's relogin is invisible from its first stanza on.
    void invisibleSurvivesTheServerGoingAway() {
        QVERIFY(choose(QStringLiteral("invisible")));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("offline"), 10000);
        // A short interval makes the client notice the lost server and log in again soon. The
        // default is restored further down because LoginServer is shared with the next test.
        LoginServer::getInstance()->setHeartBeatIntervalMs(200);
        // Taken before the server is killed, as the wait below is for a total: with 4 connections
        // so far it waits for the fifth.
        const int before = im.connections();
        // The peer's connection would die with the server; a new one is made after the client is
        // back.
        colleague.reset();
        prosody.kill();
        QVERIFY2(prosody.restart(), qPrintable(prosody.lastError()));
        QVERIFY(im.waitForConnections(before + 1, 60000));
        LoginServer::getInstance()->setHeartBeatIntervalMs(Heartbeat::defaultIntervalMs);

        colleague = im.connectPeer(prosody, QStringLiteral("7pq2"));
        QVERIFY(colleague);
        // The new peer saw nothing of the relogin itself. What counts here is what the server
        // tells it about the client when it connects.
        QVERIFY(serverRoundTrip(*colleague));
        QVERIFY2(!allSeenBy(*colleague).contains(QStringLiteral("online")),
                 qPrintable(allSeenBy(*colleague).join(',')));
        QVERIFY(messageArrives());
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("online"),
                                  10000);
        QVERIFY(choose(QStringLiteral("online")));
        QTRY_COMPARE_WITH_TIMEOUT(seenBy(*colleague), QStringLiteral("online"), 10000);
    }

    // A server without privacy lists: the option is refused, and a choice made before falls back to online.
    void serverWithoutPrivacyLists() {
        // Chosen and accepted on the first server, then carried into the login on the other one,
        // where it cannot be kept.
        QVERIFY(choose(QStringLiteral("invisible")));
        QVERIFY(im.logOut());
        ProsodyFixture plain;
        // Set before start(), so the server comes up without privacy lists.
        plain.setPrivacyLists(false);
        QVERIFY2(plain.start(), qPrintable(plain.lastError()));
        QVERIFY(im.createAccounts(plain, {"7pq2"}));
        // Points the client at the second server; the last line of the test points it back at the
        // first.
        plain.applyToEnvironment();
        auto other = im.connectPeer(plain, QStringLiteral("7pq2"));
        QVERIFY(other);
        // Both spies are created after the choice and before the login, so they record what the
        // new server causes and not the switch to invisible.
        QSignalSpy own(presence, &ContactPresence::ownPresenceChanged);
        QSignalSpy support(presence, &ContactPresence::invisibleSupportChanged);
        QVERIFY(im.logIn(plain.port()));
        QTRY_COMPARE_WITH_TIMEOUT(presence->invisibleSupport(), QStringLiteral("unsupported"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(presence->ownPresence(), QStringLiteral("online"), 10000);
        // The front end hears of both.
        QTRY_VERIFY_WITH_TIMEOUT(!own.isEmpty() && !support.isEmpty(), 10000);
        QCOMPARE(own.last().at(0).toString(), QStringLiteral("online"));
        QCOMPARE(support.last().at(0).toString(), QStringLiteral("unsupported"));
        // The same call succeeded on the first server; here it must be refused instead of leaving
        // the user visible under the wrong status.
        QVERIFY(!presence->setOwnPresence(QStringLiteral("invisible")));
        // Still reachable.
        const QString body = QStringLiteral("callbackmsg/plain");
        // Sent by the peer on this server, since messageArrives() would use the colleague, who is
        // connected to the other one.
        other->sendChat(clientJid(), body);
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(body), 10000);
        // The client leaves before the local server fixture goes out of scope.
        QVERIFY(im.logOut());
        prosody.applyToEnvironment();
    }
};

BRIMLO_TEST_MAIN(TestOwnPresence)
#include "tst_ownpresence.moc"
