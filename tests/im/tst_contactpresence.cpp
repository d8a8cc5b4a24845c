/*
 * Runs the presence singleton against a Prosody server that is started once for all cases, with
 * the client logged in and a peer connected for 7pq2. Peers send raw stanzas or are driven as a
 * separate process, and the checks look at the status the singleton reports or at the XML that
 * reached a peer. Server, login, peer and subscriptions are shared, so the order of the cases
 * matters: the one on our own presence needs the subscription made in the case before it. Two
 * table-driven cases check the status and account rules without sending anything.
 */
#include <gloox/jid.h>

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "im/contactpresence.h"
#include "im/loginserver.h"
#include "support/imclientfixture.h"
#include "support/testenvironment.h"

// The client is 7pq1; peers are plain clients of the same server. Every stanza a peer gets is seen in its
// incoming XML, so a test waits for what it expects instead of waiting a while.
class TestContactPresence : public QObject {
    Q_OBJECT
    ProsodyFixture prosody;
    // Declared after the server and so destroyed before it.
    ImClientFixture im;
    ContactPresence* presence = ContactPresence::getInstance();
    // Connected in initTestCase and used by several cases, so a case that changes its presence has
    // to leave it online for the next.
    std::unique_ptr<XmppPeer> colleague;  // 7pq2

    QString jidOf(const QString& account) const { return im.bareJid(account); }

    // All parts must occur in one and the same entry, in whatever order; parts spread over two
    // stanzas do not count. Quotes belong to the parts for a reason: "type='subscribe'" with its
    // closing quote does not match "type='subscribed'". XML that came before the call counts too,
    // so a case that expects something new clears the peer first.
    static bool xmlArrived(XmppPeer& peer, const QStringList& parts) {
        return QTest::qWaitFor(
            [&] {
                for (const QString& xml : peer.incomingXml()) {
                    bool all = true;
                    for (const QString& part : parts) {
                        all = all && xml.contains(part);
                    }
                    if (all) {
                        return true;
                    }
                }
                return false;
            },
            10000);
    }

    // A standard client (tests/im/presencepeer.py) for account 7pq5 under the given resource, logged in.
    std::unique_ptr<QProcess> standardContact(const QString& resource) {
        auto peer = std::make_unique<QProcess>();
        // Keeps error output out of the lines that printed() compares.
        peer->setProcessChannelMode(QProcess::SeparateChannels);
        peer->setReadChannel(QProcess::StandardOutput);
        // The Debian interpreter, which has the Debian client library.
        peer->start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(BRIMLO_SOURCE_DIR "/tests/im/presencepeer.py"), jidOf("7pq5") + "/" + resource,
             im.passwordOf(QStringLiteral("7pq5")), QString::number(prosody.port()), prosody.caFile()});
        // Callers get either a contact that has reported itself ready or null. In the null case
        // the process object is destroyed here, which also ends the process.
        if (!printed(*peer, QStringLiteral("ready"))) {
            return nullptr;
        }
        return peer;
    }
    // Output comes in pieces, so it is collected until one whole line equals the text: "rea"
    // followed by "dy" still makes "ready". What was read past that line is lost to the next call,
    // so commands have to be sent one at a time, each after the answer to the one before.
    static bool printed(QProcess& peer, const QString& line) {
        QString seen;
        return QTest::qWaitFor(
            [&] {
                seen += QString::fromUtf8(peer.readAllStandardOutput());
                return seen.split(QLatin1Char('\n')).contains(line);
            },
            15000);
    }
    // For "away" the script is expected to print "done away". That shows only that the script has
    // dealt with the command; the client hears of it through the server, so callers still wait for
    // the status.
    static bool tell(QProcess& peer, const QString& command) {
        peer.write((command + QLatin1Char('\n')).toUtf8());
        return printed(peer, QStringLiteral("done ") + command);
    }

private slots:
    // The order matters: accounts need the running server, and both logins need their accounts.
    void initTestCase() {
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(im.createAccounts(prosody, {"7pq2", "7pq3", "7pq4", "7pq5", "mallory"}));
        prosody.applyToEnvironment();
        QVERIFY(im.logIn(prosody.port()));
        colleague = im.connectPeer(prosody, QStringLiteral("7pq2"));
        QVERIFY(colleague);
    }
    // Disconnects the peer while the server is still running.
    void cleanupTestCase() { colleague.reset(); }

    void statusRules_data() {
        // The type travels as an int, so the gloox enum needs no registration as a meta type; the
        // test casts it back.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("status");
        QTest::newRow("available") << int(gloox::Presence::Available) << "online";
        QTest::newRow("chat") << int(gloox::Presence::Chat) << "online";
        QTest::newRow("away") << int(gloox::Presence::Away) << "away";
        QTest::newRow("do not disturb") << int(gloox::Presence::DND) << "away";
        QTest::newRow("extended away") << int(gloox::Presence::XA) << "away";
        QTest::newRow("unavailable") << int(gloox::Presence::Unavailable) << "offline";
        QTest::newRow("error") << int(gloox::Presence::Error) << "offline";
    }
    void statusRules() {
        QFETCH(int, type);
        QFETCH(QString, status);
        QCOMPARE(ContactPresence::statusOf(static_cast<gloox::Presence::PresenceType>(type)), status);
        // Ranks the three statuses with offline lowest and online highest. For the "away" row,
        // away wins over offline here and online wins over away in the next line.
        QCOMPARE(ContactPresence::better(status, QStringLiteral("offline")), status);
        QCOMPARE(ContactPresence::better(QStringLiteral("online"), status), QStringLiteral("online"));
    }

    // The accepted rows have a number, "pq" and a number on our own server. The second argument of
    // the function under test is our own JID, which supplies both the server to match and the
    // account to leave out.
    void organisationAccounts_data() {
        QTest::addColumn<QString>("jid");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("colleague") << "7pq2@127.0.0.1/PC1" << true;
        QTest::newRow("colleague, bare") << "12pq345@127.0.0.1" << true;
        // The resource differs from the one in our own JID, yet the row is refused: oneself is
        // recognised by the account alone, so our other devices are no colleagues.
        QTest::newRow("oneself") << "7pq1@127.0.0.1/other" << false;
        QTest::newRow("other server") << "7pq2@evil.example" << false;
        QTest::newRow("not an account") << "mallory@127.0.0.1" << false;
        QTest::newRow("room-like") << "7pq2pq3@127.0.0.1" << false;
        QTest::newRow("no user id") << "7pq@127.0.0.1" << false;
    }
    void organisationAccounts() {
        QFETCH(QString, jid);
        QFETCH(bool, accepted);
        QCOMPARE(ContactPresence::isOrganisationAccount(gloox::JID(jid.toStdString()),
                                                        gloox::JID("7pq1@127.0.0.1/PC12345678")),
                 accepted);
    }

    // A colleague asks to see us: accepted and asked back; from then on their presence shows.
    void colleagueComesOnlineGoesAwayAndLeaves() {
        // The signal carries the account at index 0 and the status at index 1. It is read after
        // waiting for presenceOf, so it must have been sent by the time the status has changed.
        QSignalSpy changed(presence, &ContactPresence::presenceChanged);
        colleague->sendXml(QStringLiteral("<presence to='%1' type='subscribe'/>").arg(jidOf("7pq1")));
        // Accepted: the server passes on our presence (the approval itself goes only to roster-aware
        // resources); and we ask back.
        QVERIFY(xmlArrived(*colleague, {"<presence", "from='" + jidOf("7pq1") + "/"}));
        // A subscription request comes from the bare JID, while presence comes from a resource.
        // That is why only the check above expects a slash behind the account.
        QVERIFY(xmlArrived(*colleague, {"type='subscribe'", "from='" + jidOf("7pq1")}));
        // Until this approval the server does not pass the colleague's presence to the client, so
        // the status cannot turn online earlier.
        colleague->sendXml(QStringLiteral("<presence to='%1' type='subscribed'/>").arg(jidOf("7pq1")));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("online"),
                                  10000);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("7pq2"));

        // Without an address the presence goes to the server, which hands it to the subscribers.
        colleague->sendXml(QStringLiteral("<presence><show>away</show></presence>"));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("away"),
                                  10000);

        // A second device online wins over the away one; when it leaves, away shows again.
        auto secondDevice = im.connectPeer(prosody, QStringLiteral("7pq2"), QStringLiteral("phone"));
        QVERIFY(secondDevice);
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("online"),
                                  10000);
        // Only the phone's resource goes. Falling back to away works only if the status is kept
        // per resource and worked out again from those that remain.
        secondDevice.reset();
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("away"),
                                  10000);

        // The connection stays open; only the presence ends, so the same peer can come back below
        // without a new subscription.
        colleague->sendXml(QStringLiteral("<presence type='unavailable'/>"));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("offline"),
                                  10000);
        QCOMPARE(changed.last().at(1).toString(), QStringLiteral("offline"));
        // Also needed by the next case: the server sends presence only to resources that are
        // available themselves.
        colleague->sendXml(QStringLiteral("<presence/>"));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq2")), QStringLiteral("online"),
                                  10000);
    }

    void ownPresenceReachesSubscribers() {
        QSignalSpy own(presence, &ContactPresence::ownPresenceChanged);
        // Drops the presence received earlier, which could otherwise satisfy the checks below.
        colleague->clear();
        QVERIFY(presence->setOwnPresence(QStringLiteral("away")));
        QCOMPARE(presence->ownPresence(), QStringLiteral("away"));
        QVERIFY(xmlArrived(*colleague, {"from='" + jidOf("7pq1"), "<show>away</show>"}));
        // A status outside the known ones is refused with false and leaves the current one as it
        // was.
        QVERIFY(!presence->setOwnPresence(QStringLiteral("busy")));
        QCOMPARE(presence->ownPresence(), QStringLiteral("away"));
        // The away stanza must be gone, or its show element would fail the last XML check.
        colleague->clear();
        QVERIFY(presence->setOwnPresence(QStringLiteral("online")));
        QVERIFY(xmlArrived(*colleague, {"from='" + jidOf("7pq1") + "/"}));
        // Plain online presence has no show element, so none may have come since the clearing.
        QVERIFY(!colleague->incomingXml().join(QString()).contains(QStringLiteral("<show>")));
        // One signal each for away and online, none for the refused "busy".
        QCOMPARE(own.size(), 2);
    }

    // Watching a colleague asks for their presence; a stranger's request is not accepted.
    void watchingAsksOnceAndStrangersAreRefused() {
        auto other = im.connectPeer(prosody, QStringLiteral("7pq3"));
        QVERIFY(other);
        presence->watch(QStringLiteral("7pq3"));
        QVERIFY(xmlArrived(*other, {"type='subscribe'", "from='" + jidOf("7pq1")}));

        // This account name lacks the number, "pq", number form, so its request must not be
        // accepted.
        auto stranger = std::make_unique<XmppPeer>(QStringLiteral("mallory"), im.passwordOf("mallory"),
                                                   prosody.domain(), prosody.port(), prosody.caFile());
        QVERIFY(stranger->connectAndWait());
        stranger->sendXml(QStringLiteral("<presence to='%1' type='subscribe'/>").arg(jidOf("7pq1")));
        // The client handles its stanzas in order: the answer to a query sent behind the request comes after
        // any answer to the request.
        const QString client = QString::fromStdString(LoginServer::getInstance()->getJid().full());
        // Sent to the full JID because the server itself answers a query to the bare one, which
        // would say nothing about the client's progress. A result and an error both carry the same
        // id, so either will do as the marker.
        stranger->sendXml(QStringLiteral("<iq type='get' id='marker1' to='%1'>"
                                         "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>")
                              .arg(client));
        QVERIFY(xmlArrived(*stranger, {"id='marker1'"}));
        // Refused: neither our presence nor a request of ours reaches the stranger.
        for (const QString& xml : stranger->incomingXml()) {
            // Presence of ours may still arrive if it is a refusal: type='unsubscribed' passes. A
            // stanza from our full JID without a type would mean we are shown as available, and
            // type='subscribe' would mean we asked back; both fail.
            const bool ours = xml.startsWith(QStringLiteral("<presence")) && xml.contains(jidOf("7pq1"));
            const bool available = xml.contains("from='" + jidOf("7pq1") + "/") && !xml.contains("type=");
            QVERIFY2(!ours || (!available && !xml.contains(QStringLiteral("type='subscribe'"))),
                     qPrintable(xml));
        }
    }

    // Rows shown before the connection is up ask then; the next connection asks for them.
    void watchedWhileOfflineIsAskedOnConnect() {
        auto later = im.connectPeer(prosody, QStringLiteral("7pq4"));
        QVERIFY(later);
        // From here until the next login nothing can be sent, so the watch has to be remembered
        // and turned into a request once connected.
        QVERIFY(im.logOut());
        presence->watch(QStringLiteral("7pq4"));
        QVERIFY(im.logIn(prosody.port()));
        QVERIFY(xmlArrived(*later, {"type='subscribe'", "from='" + jidOf("7pq1")}));
    }

    // As a standard client's presence shows: online, away, offline; of two devices the better one.
    void standardClientsPresenceAndDevices() {
        // The contact is not logged in yet; the server keeps the request until it is. The status
        // can turn online only after the contact has approved it.
        presence->watch(QStringLiteral("7pq5"));
        auto desk = standardContact(QStringLiteral("desk"));
        QVERIFY(desk);
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq5")), QStringLiteral("online"),
                                  10000);
        QVERIFY(tell(*desk, QStringLiteral("away")));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq5")), QStringLiteral("away"),
                                  10000);

        // The desk is still away, so online can come only from this second resource.
        auto phone = standardContact(QStringLiteral("phone"));
        QVERIFY(phone);
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq5")), QStringLiteral("online"),
                                  10000);
        QVERIFY(tell(*phone, QStringLiteral("quit")));
        // Waits for the process to end as well, so the fallback to the desk's away is checked with
        // the phone really gone.
        QVERIFY(phone->waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq5")), QStringLiteral("away"),
                                  10000);

        QVERIFY(tell(*desk, QStringLiteral("online")));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq5")), QStringLiteral("online"),
                                  10000);
        // The last resource leaves, so nothing is left to choose from and the account must show as
        // offline.
        QVERIFY(tell(*desk, QStringLiteral("quit")));
        QVERIFY(desk->waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(presence->presenceOf(QStringLiteral("7pq5")), QStringLiteral("offline"),
                                  10000);
    }
};

BRIMLO_TEST_MAIN(TestContactPresence)
#include "tst_contactpresence.moc"
