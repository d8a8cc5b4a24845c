#pragma once

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/loghandler.h>
#include <gloox/messagehandler.h>
#include <gloox/mucroomconfighandler.h>
#include <gloox/mucroomhandler.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// What the peer received: a message stanza as it arrived.
struct PeerMessage {
    // chat, groupchat, normal, headline, error; for rooms the peer is in also "kicked" (the peer itself was
    // kicked from room `from`), "available" and "unavailable" (occupant `from` came or went)
    QString type;
    QString from;
    QString to;
    QString id;
    QString body;
    bool hasBody = false;
    bool delayed = false;
    bool viaRoom = false;  // delivered through a room the peer joined
};

// A plain gloox client of the test's own with its own receive thread: the other side of a conversation.
// Every operation is carried out on the receive thread, between receive slices.
class XmppPeer : public gloox::ConnectionListener,
                 public gloox::MessageHandler,
                 public gloox::MUCRoomHandler,
                 public gloox::MUCRoomConfigHandler,
                 public gloox::LogHandler {
public:
    XmppPeer(const QString& account, const QString& password, const QString& domain, int port,
             const QString& caFile, const QString& resource = QStringLiteral("peer"));
    ~XmppPeer() override;

    // Logs in and waits until the session is up.
    bool connectAndWait(int timeoutMs = 10000);
    void stop();
    QString fullJid() const;

    void sendChat(const QString& to, const QString& body);
    // Sends XML as it is (presence and subscription stanzas, for instance).
    void sendXml(const QString& xml);
    // Joins a room under the given nickname; waits for the room's own presence.
    bool joinRoom(const QString& roomJid, const QString& nick, int timeoutMs = 10000);
    void sendToRoom(const QString& roomJid, const QString& body);
    void invite(const QString& roomJid, const QString& invitee);
    // Rooms this peer creates from now on stay locked (others cannot enter) until unlockRoom().
    void keepNewRoomsLocked(bool locked) { m_keepNewRoomsLocked = locked; }
    void unlockRoom(const QString& roomJid);
    // Answers the room's configuration form (owner only) with the form answer makes of it; true once the
    // room has taken it.
    bool configureRoom(const QString& roomJid, std::function<gloox::DataForm*(const gloox::DataForm&)> answer,
                       int timeoutMs = 10000);
    void leaveRoom(const QString& roomJid);
    // The room's configuration form (owner only): field name to its values; empty on failure.
    QMap<QString, QStringList> roomConfiguration(const QString& roomJid, int timeoutMs = 10000);

    QList<PeerMessage> messages() const;
    // Every stanza as it arrived, as XML text (the library hides some, such as room messages without body).
    QStringList incomingXml() const;
    // Waits until a message matching the predicate has arrived.
    bool waitForMessage(const std::function<bool(const PeerMessage&)>& matches, int timeoutMs = 10000,
                        PeerMessage* found = nullptr);
    void clear();

    // gloox callbacks (receive thread)
    void onConnect() override;
    void onDisconnect(gloox::ConnectionError e) override;
    bool onTLSConnect(const gloox::CertInfo& info) override;
    void handleMessage(const gloox::Message& msg, gloox::MessageSession* session) override;
    void handleMUCParticipantPresence(gloox::MUCRoom* room, const gloox::MUCRoomParticipant participant,
                                      const gloox::Presence& presence) override;
    void handleMUCMessage(gloox::MUCRoom* room, const gloox::Message& msg, bool priv) override;
    bool handleMUCRoomCreation(gloox::MUCRoom*) override { return !m_keepNewRoomsLocked; }
    void handleMUCSubject(gloox::MUCRoom*, const std::string&, const std::string&) override {}
    void handleMUCInviteDecline(gloox::MUCRoom*, const gloox::JID&, const std::string&) override {}
    void handleMUCError(gloox::MUCRoom*, gloox::StanzaError) override {}
    void handleMUCInfo(gloox::MUCRoom*, int, const std::string&, const gloox::DataForm*) override {}
    void handleMUCItems(gloox::MUCRoom*, const gloox::Disco::ItemList&) override {}
    void handleMUCConfigList(gloox::MUCRoom*, const gloox::MUCListItemList&, gloox::MUCOperation) override {}
    void handleMUCConfigForm(gloox::MUCRoom* room, const gloox::DataForm& form) override;
    void handleMUCConfigResult(gloox::MUCRoom* room, bool success, gloox::MUCOperation operation) override;
    void handleMUCRequest(gloox::MUCRoom*, const gloox::DataForm&) override {}
    void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) override;

private:
    void run();
    void post(std::function<void()> task);
    gloox::MUCRoom* room(const QString& roomJid, const QString& nick);
    void record(const gloox::Message& msg, bool viaRoom);

    const QString m_account, m_password, m_domain, m_caFile, m_resource;
    const int m_port;
    std::unique_ptr<gloox::Client> m_client;
    std::map<std::string, std::unique_ptr<gloox::MUCRoom>> m_rooms;  // receive thread only
    // Rooms whose next configuration form is answered, by room address; receive thread only.
    std::map<QString, std::function<gloox::DataForm*(const gloox::DataForm&)>> m_formAnswers;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_keepNewRoomsLocked{false};

    mutable std::mutex m_mutex;  // guards everything below
    std::deque<std::function<void()>> m_tasks;
    QList<PeerMessage> m_messages;
    QStringList m_incomingXml;
    QStringList m_joinedRooms;
    QMap<QString, QMap<QString, QStringList>> m_configurations;
    QStringList m_configuredRooms;
};
