#pragma once

#include <gloox/mucinvitationhandler.h>
#include <gloox/mucroomhandler.h>

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "chat/messagesound.h"
#include "chat/mucroomconfighandlertest.h"
#include "chat/roominfoline.h"
#include "chat/roomregistry.h"

namespace gloox {
class Client;
}

// The rooms of this client: creation with a fixed configuration, joining, members, notices and room
// messages. Room callbacks arrive on the receive thread; the operations come from the main thread.
class RoomInvitation : public QObject, public gloox::MUCRoomHandler, public gloox::MUCInvitationHandler {
    Q_OBJECT
public:
    static RoomInvitation* getInstance();

    // Joins the room unless there is no client or the room is entered already.
    bool Jionroom(std::string roomJid, std::string nick);
    bool Creategrouproom(QString qname, const QString& jid, const QString& users, QString myname,
                         QString uuid);
    void AddRoomUser(QString user, QString username, QString jid, QString qname, QString myname,
                     QString uuid);
    void DelRoomUser(QString user, QString username, QString jid, QString qname, QString myname,
                     QString uuid);
    // False when the message could not go out: the room is not known, or there is no current client.
    bool SendRoomMsg(std::string roomJid, QString msg);

    // gloox callbacks, on the receive thread
    static QString affiliationName(gloox::MUCRoomAffiliation affiliation);
    void handleMUCParticipantPresence(gloox::MUCRoom* room, const gloox::MUCRoomParticipant participant,
                                      const gloox::Presence& presence) override;
    void handleMUCMessage(gloox::MUCRoom* room, const gloox::Message& msg, bool priv) override;
    bool handleMUCRoomCreation(gloox::MUCRoom* room) override;
    void handleMUCSubject(gloox::MUCRoom* room, const std::string& nick, const std::string& subject) override;
    void handleMUCInviteDecline(gloox::MUCRoom* room, const gloox::JID& invitee,
                                const std::string& reason) override;
    void handleMUCError(gloox::MUCRoom* room, gloox::StanzaError error) override;
    void handleMUCInfo(gloox::MUCRoom* room, int features, const std::string& name,
                       const gloox::DataForm* infoForm) override;
    void handleMUCItems(gloox::MUCRoom* room, const gloox::Disco::ItemList& items) override;
    void handleMUCInvitation(const gloox::JID& room, const gloox::JID& from, const std::string& reason,
                             const std::string& body, const std::string& password, bool cont,
                             const std::string& thread) override;

private:
    explicit RoomInvitation(gloox::Client* client);
    // Runs work on the receive thread of the client in use, the only thread that drives it.
    bool onClientThread(std::function<void(gloox::Client&)> work);
    // The same, run at once on the calling thread while the receive thread waits
    // (LoginServer::runWithClient).
    bool withClient(std::function<void(gloox::Client&)> work);
    std::function<void(gloox::Client&)> forCurrentClient(std::function<void(gloox::Client&)> work);
    // A newly logged-in client replaces the old one; every entered room is entered again on it.
    void followClient(gloox::Client* client);
    gloox::MUCRoom* makeRoom(gloox::Client& client, const std::string& roomJid, const std::string& nick,
                             gloox::MUCRoomConfigHandler* configHandler);
    // The key under which a room seen in a stanza is entered: room name + "@" + conference host.
    static std::string stanzaRoomKey(gloox::MUCRoom* room);
    static QString roomAddress(const QString& key);
    // Joins the room of a stanza when it is not entered yet under its stanza key.
    void joinIfUnknown(gloox::MUCRoom* room);

    static RoomInvitation* m_instance;
    // The rooms, and the client they live on: the one at creation, then every newly logged-in one.
    // Never destroyed: work still under way at exit may look a room up.
    static RoomRegistry& m_RoomList;

    // The account behind each nickname of a room, where the room shows occupants' own addresses; a
    // message under a nickname that is not its speaker's account name is someone speaking as another.
    void noteOccupant(gloox::MUCRoom* room, const gloox::MUCRoomParticipant& participant, bool present);
    bool speaksAsAnother(gloox::MUCRoom* room, const std::string& nick);
    // Whether a room message may ask for the room's information now: at most once a second per room, so a
    // peer's flood of messages does not become a flood of requests to the server.
    bool mayAskRoomInfo(gloox::MUCRoom* room);

    MessageSound m_sound;
    MUCRoomConfigHandlerTest m_configHandler;
    RoomInfoLine m_infoLine;
    std::mutex m_occupantLock;
    std::map<const gloox::MUCRoom*, std::map<std::string, std::string>> m_occupantAccounts;
    std::map<const gloox::MUCRoom*, std::chrono::steady_clock::time_point> m_roomInfoAskedAt;
};
