#pragma once

// A plain gloox client for the chat baselines: its own receive thread, sends from the caller's thread,
// and hands every received body to a callback on the receive thread. Its socket has the client's TCP
// settings (no Nagle, an immediate ACK after every read), so both sides meet the same TCP timers.
#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/messagehandler.h>
#include <gloox/mucroomhandler.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class PlainXmpp : public gloox::ConnectionListener,
                  public gloox::MessageHandler,
                  public gloox::MUCRoomHandler {
public:
    PlainXmpp(const QString& account, const QString& password, const QString& domain, int port);
    ~PlainXmpp() override;

    // Logs in (TLS with the configured IM CA file) and waits for the session.
    bool connectAndWait(int timeoutMs = 10000);
    // A chat message as a new message session sends it: a thread of its own and an id.
    void sendChat(const QString& to, const std::string& body);
    // Joins the room under the account as nickname and waits for its own presence to come back.
    bool joinRoom(const QString& roomJid, int timeoutMs = 10000);
    void sendToRoom(const std::string& body);
    // After a room message is received, asks for the room's information as the client does: after the
    // message is handed on, at most once a second.
    void askRoomInfoPerMessage() { m_askRoomInfo = true; }
    QString bareJid() const;

    std::function<void(const std::string& body)> onBody;  // receive thread

    void onConnect() override { m_connected = true; }
    void onDisconnect(gloox::ConnectionError) override { m_connected = false; }
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }
    void handleMessage(const gloox::Message& msg, gloox::MessageSession*) override;
    void handleMUCParticipantPresence(gloox::MUCRoom*, const gloox::MUCRoomParticipant participant,
                                      const gloox::Presence&) override;
    void handleMUCMessage(gloox::MUCRoom*, const gloox::Message& msg, bool) override;
    bool handleMUCRoomCreation(gloox::MUCRoom*) override { return true; }
    void handleMUCSubject(gloox::MUCRoom*, const std::string&, const std::string&) override {}
    void handleMUCInviteDecline(gloox::MUCRoom*, const gloox::JID&, const std::string&) override {}
    void handleMUCError(gloox::MUCRoom*, gloox::StanzaError) override {}
    void handleMUCInfo(gloox::MUCRoom*, int, const std::string&, const gloox::DataForm*) override {}
    void handleMUCItems(gloox::MUCRoom*, const gloox::Disco::ItemList&) override {}

private:
    const QString m_account;
    std::unique_ptr<gloox::Client> m_client;
    std::unique_ptr<gloox::MUCRoom> m_room;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_inRoom{false};
    bool m_askRoomInfo = false;
    std::chrono::steady_clock::time_point m_roomInfoAskedAt;  // receive thread
    // The library is not made for sends from two threads at once: the caller's and the receive thread's
    // (room-information requests) take turns.
    std::mutex m_sendLock;
};
