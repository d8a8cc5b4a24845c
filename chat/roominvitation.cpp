/*
 * Keeps this account in its chat rooms, changes their membership and passes room traffic on to
 * TalkRoomIntface. Public calls look up or add an entry in m_RoomList and hand the work on its
 * gloox room to the login server, to be run for the current client. The library reports back
 * through the handleMUC callbacks, which update the entries and join rooms the registry does not
 * know yet. When another client connects, followClient() remakes or re-enters the registered rooms
 * on it, so queued work holds the entry and reads its room only when it runs.
 */
#include "chat/roominvitation.h"
#include "chat/logging.h"

#include <gloox/client.h>
#include <gloox/message.h>
#include <gloox/mucroom.h>

#include <QCoreApplication>
#include <QDebug>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "chat/accountnames.h"
#include "chat/chatpayload.h"
#include "chat/talkroomintface.h"
#include "im/loginserver.h"
#include "local/deploymentsettings.h"
#include "local/logexcerpt.h"
#include "local/processwide.h"

namespace {

// Separates a membership change from its notice: after creating or inviting, the notice waits this
// long; when removing, the kicks wait for the notice.
const int announcePauseMs = 1000;
const int maxJoinRetries = 5;
const int joinRetryPauseMs = 500;

std::string utf8(const QString& text) {
    return text.toStdString();
}
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QString ownAccount() {
    return qt(LoginServer::getInstance()->getJid().username());
}

void joinAvailable(gloox::MUCRoom* room) {
    room->join(gloox::Presence::Available, gloox::EmptyString, 0);
}

// The JIDs of the members in an id list, in this account's organisation.
std::vector<gloox::JID> memberJids(const QString& list, accountnames::MemberList use,
                                   const QString& account) {
    // The organisation comes from this account's own name: for 2pq57 the list "12,34," gives 2pq12
    // and 2pq34, each at the configured XMPP domain.
    const QString prefix = accountnames::organisationPrefix(account);
    const QString xmppDomain = deploymentsettings::xmppDomain();
    std::vector<gloox::JID> jids;
    for (const QString& id : accountnames::memberIds(list, use)) {
        jids.emplace_back(utf8(accountnames::memberJid(prefix, id, xmppDomain)));
    }
    return jids;
}

}  // namespace

RoomInvitation* RoomInvitation::m_instance = nullptr;
// Allocated on the heap and bound to a reference, so it is not destroyed with the program's
// statics, and a late callback still finds it.
RoomRegistry& RoomInvitation::m_RoomList = *new RoomRegistry;

RoomInvitation* RoomInvitation::getInstance() {
    return createOnce(m_instance,
                      [] { return new RoomInvitation(LoginServer::getInstance()->getPLoginClient()); });
}

RoomInvitation::RoomInvitation(gloox::Client* client)
    // Never registered as the client's invitation handler, so it leaves the client alone.
    : gloox::MUCInvitationHandler(nullptr), m_sound(QStringLiteral("msg2.wav")) {
    m_RoomList.follow(client);
    // Living on the application's thread makes the retry timer in handleMUCError() fire there,
    // whichever thread first asks for the instance.
    if (QCoreApplication::instance() != nullptr) {
        moveToThread(QCoreApplication::instance()->thread());
    }
    // The direct connection runs followClient() in the thread that emits the signal, before the
    // emission returns. An automatic connection would queue it to this object's thread whenever
    // the signal comes from another one.
    connect(
        LoginServer::getInstance(), &LoginServer::clientConnected, this,
        [this](gloox::Client* connected) { followClient(connected); }, Qt::DirectConnection);
}

// Wraps work so that the client is compared when the work runs, not when it is submitted; the
// client may change between the two.
std::function<void(gloox::Client&)> RoomInvitation::forCurrentClient(
    std::function<void(gloox::Client&)> work) {
    return [work](gloox::Client& current) {
        // Work for a client that has been replaced meanwhile is dropped; its rooms are remade on the new one.
        if (&current == m_RoomList.client()) {
            work(current);
        }
    };
}

// Returns false when there is no client, otherwise what the login server reports. A true result
// does not prove that the work ran, since the wrapper may still drop it.
bool RoomInvitation::onClientThread(std::function<void(gloox::Client&)> work) {
    gloox::Client* client = m_RoomList.client();
    return client != nullptr &&
           LoginServer::getInstance()->runOnClientThread(client, forCurrentClient(std::move(work)));
}

// Same guard as onClientThread(), but through runWithClient(); SendRoomMsg() passes the result on
// to its own caller.
bool RoomInvitation::withClient(std::function<void(gloox::Client&)> work) {
    gloox::Client* client = m_RoomList.client();
    return client != nullptr &&
           LoginServer::getInstance()->runWithClient(client, forCurrentClient(std::move(work)));
}

void RoomInvitation::followClient(gloox::Client* client) {
    // Has to come before the loop: work for this client is dropped by forCurrentClient() until the
    // registry names it as current.
    m_RoomList.follow(client);
    const std::string nick = utf8(ownAccount());
    for (const auto& keyAndEntry : m_RoomList.entries()) {
        const std::string& key = keyAndEntry.first;
        RoomEntry* const entry = keyAndEntry.second;
        // roomOn() either finds the entry's room on this client or has the callback make it, and
        // "made" tells which.
        const RoomRegistry::Room joined =
            m_RoomList.roomOn(entry, client, [&] { return makeRoom(*client, key, nick, nullptr); });
        if (joined.room == nullptr) {
            return;  // a newer client has taken over
        }
        if (joined.made) {
            // A room object that has just been made has not been entered, and it gets the full
            // number of join attempts again.
            entry->inRoom = false;
            entry->joinRetries = 0;
        } else {
            // Made on this client before it came (back): the library still counts the room as joined.
            joined.room->leave();
        }
        joinAvailable(joined.room);
    }
}

gloox::MUCRoom* RoomInvitation::makeRoom(gloox::Client& client, const std::string& roomJid,
                                         const std::string& nick,
                                         gloox::MUCRoomConfigHandler* configHandler) {
    // The resource part of a room address is the nickname. Using the account name there is what
    // lets speaksAsAnother() compare the two and DelRoomUser() kick by a name built from the user
    // id.
    return new gloox::MUCRoom(&client, gloox::JID(roomJid + "/" + nick), this, configHandler);
}

std::string RoomInvitation::stanzaRoomKey(gloox::MUCRoom* room) {
    // Uses the configured host, as Creategrouproom() does when it registers a room, so that both
    // arrive at the same key.
    return room->name() + "@" + utf8(deploymentsettings::conferenceHost());
}

QString RoomInvitation::roomAddress(const QString& key) {
    return qt(gloox::JID(utf8(key)).username()) + QLatin1Char('@') + deploymentsettings::conferenceHost();
}

// Called from the callbacks, so a room that is first noticed through its traffic is registered and
// joined as well.
void RoomInvitation::joinIfUnknown(gloox::MUCRoom* room) {
    const std::string key = stanzaRoomKey(room);
    if (!m_RoomList.contains(key)) {
        Jionroom(key, std::string());
    }
}

// True means that the room is now registered; the join itself follows in the client work and may
// still fail. False means that there is no client or that the room was known already.
bool RoomInvitation::Jionroom(std::string roomJid, std::string) {
    if (m_RoomList.client() == nullptr) {
        return false;
    }
    // Registering first settles duplicates: a second call for the same room gets nullptr and does
    // not join again.
    RoomEntry* entry = m_RoomList.insertIfAbsent(roomJid);
    if (entry == nullptr) {
        return false;
    }
    const std::string nick = utf8(ownAccount());
    onClientThread([this, entry, roomJid, nick](gloox::Client& client) {
        // A client that has just logged in may have made the room already, with the other rooms.
        const RoomRegistry::Room joined =
            m_RoomList.roomOn(entry, &client, [&] { return makeRoom(client, roomJid, nick, nullptr); });
        // When followClient() was quicker, it has already joined the room and nothing is left to
        // do.
        if (joined.made) {
            joinAvailable(joined.room);
        }
    });
    return true;
}

bool RoomInvitation::Creategrouproom(QString qname, const QString& jid, const QString& users, QString myname,
                                     QString uuid) {
    if (m_RoomList.client() == nullptr) {
        return true;
    }
    // The creation time in seconds doubles as the room's name: a room created at 1700000000 is
    // called 1700000000 on the conference host.
    const QString creationTime = QString::number(chatpayload::currentSendTime());
    const QString roomJid = accountnames::roomJid(creationTime, deploymentsettings::conferenceHost());
    const QString account = ownAccount();
    const gloox::JID self(utf8(account + QLatin1Char('@') + deploymentsettings::xmppDomain()));
    const std::string selfReason = utf8(QStringLiteral("创建了群：%1。").arg(users));
    const std::vector<gloox::JID> members = memberJids(jid, accountnames::MemberList::Creating, account);

    RoomEntry* entry = m_RoomList.replace(utf8(roomJid));
    // Everything is captured by value because the work may run after this method's arguments are
    // gone. The entry is captured as a pointer and has to outlive the work.
    onClientThread([=](gloox::Client& client) {
        const RoomRegistry::Room joined = m_RoomList.roomOn(
            entry, &client, [&] { return makeRoom(client, utf8(roomJid), utf8(account), &m_configHandler); });
        gloox::MUCRoom* room = joined.room;
        // No room comes back when a newer client has taken over.
        if (room == nullptr) {
            return;
        }
        if (joined.made) {
            room->setNick(utf8(account));
            joinAvailable(room);
        } else {
            // Made and joined by a client that has just logged in, without the configuration handler.
            room->registerMUCRoomConfigHandler(&m_configHandler);
        }
        room->invite(self, selfReason);
        // The members are invited once the room is members-only, which makes them members.
        m_configHandler.inviteWhenConfigured(room, members);
        // Starts a chain: the server's form reaches m_configHandler, which submits the room's
        // settings, and the result of that submission sends the stored invitations.
        room->requestRoomConfig();
        room->getRoomInfo();
        room->setSubject(utf8(qname));
    });

    const QString notice = chatpayload::addedNotice(myname, users);
    qCDebug(lcChat).noquote() << "_sig_romm_cteatGroudObj-----send" << notice;
    TalkRoomIntface* facade = TalkRoomIntface::_sgetInstance();
    facade->_slot_cteatGroudObj(jid, roomJid, qname, creationTime);
    // Blocks the calling thread for a second between handing over the room's setup and sending the
    // first message to the room.
    QTest::qSleep(announcePauseMs);
    facade->sendGroudRoomMsg(chatpayload::GroupGeneral, notice, roomJid, myname, qname, uuid);
    return true;
}

// "user" is the comma-separated id list that decides who is invited, while "username" only
// supplies the names shown in the notice. For a room that is not registered, nobody is invited and
// no notice is sent.
void RoomInvitation::AddRoomUser(QString user, QString username, QString jid, QString qname, QString myname,
                                 QString uuid) {
    RoomEntry* entry = m_RoomList.find(utf8(jid));
    if (entry == nullptr) {
        qCDebug(lcChat).noquote() << "AddRoomUser----jid" << jid;
        return;
    }
    qCDebug(lcChat).noquote() << "AddRoomUser OK" << roomAddress(jid) << " : " << jid << "   user:" << user
                              << "username" << username << "qname" << qname << "myname" << myname;
    const std::vector<gloox::JID> invitees =
        memberJids(user, accountnames::MemberList::Changing, ownAccount());
    onClientThread([entry, invitees](gloox::Client&) {
        // The room is read here rather than before queueing, since followClient() may have given
        // the entry another room object meanwhile. An entry without a room is skipped.
        if (gloox::MUCRoom* room = entry->room) {
            for (const gloox::JID& invitee : invitees) {
                room->invite(invitee, "invite test");
            }
        }
    });
    const QString notice = chatpayload::addedNotice(myname, username);
    QTest::qSleep(announcePauseMs);
    TalkRoomIntface::_sgetInstance()->sendGroudRoomMsg(chatpayload::GroupGeneral, notice, jid, myname, qname,
                                                       uuid);
}

void RoomInvitation::DelRoomUser(QString user, QString username, QString jid, QString qname, QString myname,
                                 QString uuid) {
    RoomEntry* entry = m_RoomList.find(utf8(jid));
    if (entry == nullptr) {
        qCDebug(lcChat).noquote() << "DelRoomUser----jid" << jid;
        return;
    }
    // The notice goes first, so that the removed members still receive it.
    const QString notice = chatpayload::removedNotice(myname, username);
    TalkRoomIntface::_sgetInstance()->sendGroudRoomMsg(chatpayload::GroupGeneral, notice, jid, myname, qname,
                                                       uuid);
    QTest::qSleep(announcePauseMs);
    qCDebug(lcChat).noquote() << "DelRoomUser OK" << roomAddress(jid) << " : " << jid << "   user:" << user
                              << "username" << username << "qname" << qname << "myname" << myname;
    // Kicking goes by nickname, not by address: for the account 2pq57 the id 12 becomes the
    // nickname 2pq12, the one that member's client joined with.
    const QString prefix = accountnames::organisationPrefix(ownAccount());
    std::vector<std::string> nicks;
    for (const QString& id : accountnames::memberIds(user, accountnames::MemberList::Changing)) {
        const QString nick = accountnames::memberNick(prefix, id);
        nicks.push_back(utf8(nick));
        qCDebug(lcChat).noquote() << "kick ok:" << nick;
    }
    onClientThread([entry, nicks](gloox::Client&) {
        if (gloox::MUCRoom* room = entry->room) {
            for (const std::string& nick : nicks) {
                room->kick(nick, "kick ok");
            }
        }
    });
}

// The result tells whether the message was handed over, not whether the server accepted it. An
// unknown room or a missing client gives false.
bool RoomInvitation::SendRoomMsg(std::string roomJid, QString msg) {
    RoomEntry* entry = m_RoomList.find(roomJid);
    if (entry == nullptr) {
        return false;
    }
    const std::string body = utf8(msg);
    const bool handedOver = withClient([entry, body](gloox::Client&) {
        if (gloox::MUCRoom* room = entry->room) {
            room->send(body);
        }
    });
    if (handedOver) {
        // Records of every message take the printf form: no stream is set up for them.
        qCDebug(lcChat, "SendRoomMsg OK %s", qUtf8Printable(msg));
    }
    return handedOver;
}

QString RoomInvitation::affiliationName(gloox::MUCRoomAffiliation affiliation) {
    switch (affiliation) {
        case gloox::AffiliationOwner:
            return QStringLiteral("owner");
        case gloox::AffiliationAdmin:
            return QStringLiteral("admin");
        case gloox::AffiliationMember:
            return QStringLiteral("member");
        // Outcasts and invalid affiliations are reported as "none" too.
        default:
            return QStringLiteral("none");
    }
}

void RoomInvitation::handleMUCParticipantPresence(gloox::MUCRoom* room,
                                                  const gloox::MUCRoomParticipant participant,
                                                  const gloox::Presence& presence) {
    qCDebug(lcChat).noquote() << "房间名称:" << qt(room->name());
    // Recorded before anything else, so that a message arriving after this presence is already
    // checked against the new occupant.
    noteOccupant(room, participant, presence.presence() != gloox::Presence::Unavailable);
    if (participant.nick != nullptr) {
        emit TalkRoomIntface::_sgetInstance()->roomOccupantChanged(
            qt(room->name() + "@" + room->service()), qt(participant.nick->resource()),
            presence.presence() != gloox::Presence::Unavailable, affiliationName(participant.affiliation),
            (participant.flags & gloox::UserSelf) != 0);
    }
    // The room's echo of this account's own presence is what confirms entry or exit;
    // handleMUCError() stops retrying once inRoom is set.
    if (participant.flags & gloox::UserSelf) {
        if (RoomEntry* entry = m_RoomList.entryOf(room)) {
            entry->inRoom = presence.presence() != gloox::Presence::Unavailable;
        }
    }
    joinIfUnknown(room);
}

void RoomInvitation::handleMUCMessage(gloox::MUCRoom* room, const gloox::Message& msg, bool) {
    // Status notices carry no body; history replayed on joining carries a delay stamp; what the room
    // itself sends (invitations to this account among them) comes from no occupant; a bounce of a message
    // of ours carries its body but was said by nobody.
    if (msg.body().empty() || msg.when() != nullptr || msg.from().resource().empty() ||
        msg.subtype() == gloox::Message::Error) {
        return;
    }
    if (speaksAsAnother(room, msg.from().resource())) {
        qCDebug(lcChat).noquote() << "群消息发送者的昵称不是其账号，已丢弃:" << qt(msg.from().full());
        return;
    }
    const QString body = qt(msg.body());
    // Sender, receiver and id are joined by slashes, but a full address holds a slash of its own:
    // room@host/nick, user@domain/res and id 9 give room@host/nick/user@domain/res/9.
    const QString routing =
        qt(msg.from().full()) + QLatin1Char('/') + qt(msg.to().full()) + QLatin1Char('/') + qt(msg.id());
    TalkRoomIntface::_sgetInstance()->_slot_appendGroudMsg(body, routing);
    // The message is queued for the main thread first. The records, the room-information request (its send
    // wakes the server, which may then take this processor) and the tone follow.
    qCDebug(lcChat, "收到群消息,播放声音2");
    if (mayAskRoomInfo(room)) {
        room->getRoomInfo();
    }
    qCDebug(lcChat, "群收到消息内容 %s", qUtf8Printable(logexcerpt::of(body)));
    joinIfUnknown(room);
    m_sound.play();
}

void RoomInvitation::noteOccupant(gloox::MUCRoom* room, const gloox::MUCRoomParticipant& participant,
                                  bool present) {
    if (participant.nick == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> locker(m_occupantLock);
    std::map<std::string, std::string>& accounts = m_occupantAccounts[room];
    const std::string nick = participant.nick->resource();
    // An occupant who left, or whose own address the room does not reveal, loses the record, so a
    // later user of the nickname is not measured against an outdated account.
    if (present && participant.jid != nullptr) {
        accounts[nick] = participant.jid->username();
    } else {
        accounts.erase(nick);
    }
}

// Only a known mismatch counts: nickname 2pq57 held by account 2pq12 gives true. An unknown room
// or nickname gives false, so messages are not lost merely because no address was seen. find() is
// used so that asking adds no empty records.
bool RoomInvitation::speaksAsAnother(gloox::MUCRoom* room, const std::string& nick) {
    std::lock_guard<std::mutex> locker(m_occupantLock);
    const auto accounts = m_occupantAccounts.find(room);
    if (accounts == m_occupantAccounts.end()) {
        return false;
    }
    const auto account = accounts->second.find(nick);
    return account != accounts->second.end() && account->second != nick;
}

// Allows one request per room and second. After a request at 0 ms, a message at 400 ms is refused
// and one at 1000 ms is allowed. A refusal does not move the stored time, so steady traffic cannot
// postpone the next request forever. Test and update share one lock, so two threads cannot both
// pass.
bool RoomInvitation::mayAskRoomInfo(gloox::MUCRoom* room) {
    constexpr std::chrono::milliseconds pause(1000);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> locker(m_occupantLock);
    const auto asked = m_roomInfoAskedAt.find(room);
    if (asked != m_roomInfoAskedAt.end() && now - asked->second < pause) {
        return false;
    }
    m_roomInfoAskedAt[room] = now;
    return true;
}

bool RoomInvitation::handleMUCRoomCreation(gloox::MUCRoom* room) {
    std::printf("room %s didn't exist, beeing created.\n", room->name().c_str());
    std::fflush(stdout);
    joinIfUnknown(room);
    // Returning true makes the library accept the server's default configuration, which opens the
    // room; Creategrouproom() requests the configuration form separately.
    return true;
}

void RoomInvitation::handleMUCSubject(gloox::MUCRoom*, const std::string& nick, const std::string&) {
    std::printf(nick.empty() ? "nick empty\n" : "nick not empty\n");
    std::fflush(stdout);
}

void RoomInvitation::handleMUCInviteDecline(gloox::MUCRoom*, const gloox::JID& invitee,
                                            const std::string& reason) {
    std::printf("Invitee %s declined invitation. reason given: %s\n", invitee.full().c_str(), reason.c_str());
    std::fflush(stdout);
}

void RoomInvitation::handleMUCError(gloox::MUCRoom* room, gloox::StanzaError error) {
    std::printf("!!!!!!!!got an error: %d\n", int(error));
    std::fflush(stdout);
    // A room that another client is creating at this moment turns joiners away until it is set up;
    // without another attempt this client would stay outside for good.
    RoomEntry* entry = m_RoomList.entryOf(room);
    // The order matters: the attempt is counted only for a registered room that was not found and
    // is not yet entered. Counts 1 to 5 schedule another join, and the sixth error ends the
    // attempts.
    if (error != gloox::StanzaErrorItemNotFound || entry == nullptr || entry->inRoom ||
        ++entry->joinRetries > maxJoinRetries) {
        return;
    }
    // With this object as context, the timer fires on its thread, so the join has to be handed
    // back to the client from there.
    QTimer::singleShot(joinRetryPauseMs, this, [this, entry] {
        onClientThread([entry](gloox::Client&) {
            if (gloox::MUCRoom* joining = entry->room) {
                // The library ignores join() on a room it already counts as joined, and the
                // refused attempt left it in that state.
                joining->leave();
                joinAvailable(joining);
            }
        });
    });
}

void RoomInvitation::handleMUCInfo(gloox::MUCRoom* room, int features, const std::string& name,
                                   const gloox::DataForm* infoForm) {
    const std::string line = m_infoLine.line(room->name() + "@" + room->service(), features, name, infoForm);
    // Written by length instead of as a format string, so percent signs in a room's name or form
    // come out unchanged.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void RoomInvitation::handleMUCItems(gloox::MUCRoom*, const gloox::Disco::ItemList& items) {
    for (const gloox::Disco::Item* item : items) {
        std::printf("%s -- %s is an item here\n", item->jid().full().c_str(), item->name().c_str());
    }
    // One flush after the loop is enough to show the whole list at once, even when stdout is
    // redirected and buffered.
    std::fflush(stdout);
}

// Implements the base class's callback by logging the room's address; it does not join the room.
void RoomInvitation::handleMUCInvitation(const gloox::JID& room, const gloox::JID&, const std::string&,
                                         const std::string&, const std::string&, bool, const std::string&) {
    qCDebug(lcChat).noquote() << "handleMUCInvitation" << qt(room.full());
}
