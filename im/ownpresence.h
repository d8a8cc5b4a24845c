#pragma once

#include <gloox/connectionlistener.h>
#include <gloox/discohandler.h>
#include <gloox/iqhandler.h>
#include <gloox/presence.h>
#include <gloox/privacylisthandler.h>
#include <gloox/privacymanager.h>

#include <functional>
#include <list>
#include <set>
#include <string>

namespace gloox {
class Client;
}

// One's own presence on one client's connection: online, away or invisible.
// Invisible is an active privacy list that stops outgoing presence except to the conference service:
// contacts see the user offline while the server keeps the session available (one-to-one messages still
// arrive) and the rooms stay joined. Never a broadcast "unavailable", which would leave the rooms and
// stop the delivery of messages sent to the bare address.
// On a new connection, as soon as the resource is bound, the list is stored and the roster asked for; its
// answer comes before the library's own, so the probes to the contacts whose presence we see and the
// activation go out before the initial presence: contacts never see it, and the server's own probes, which
// the list stops, are not missed. One instance per
// client, kept as long as the client; made before the client's receive loop starts, used only on that loop.
class OwnPresence : public gloox::PrivacyListHandler,
                    public gloox::DiscoHandler,
                    public gloox::ConnectionListener,
                    public gloox::IqHandler {
public:
    enum class Status { Online, Away, Invisible };
    enum class Event {
        Supported,       // the server offers privacy lists
        Unsupported,     // it does not
        Hidden,          // the list is active: invisible
        FellBackOnline,  // the server refused the list: visible and online
    };

    struct Hooks {
        std::function<Status()> wanted;  // the presence chosen now
        std::function<void(Event)> report;
        // The client's own certificate rule: the connection listeners of a client all judge it.
        std::function<bool(const gloox::CertInfo&)> acceptsCertificate;
    };
    // Sets the initial presence (away or online) and listens to the client's connection.
    OwnPresence(gloox::Client& client, std::string conferenceHost, Hooks hooks);

    // Once connected: asks whether the server offers privacy lists, and applies the chosen presence.
    void start();
    void apply(Status status);
    // Answers to our probes may come before the library has the roster.
    bool probed(const std::string& bareJid) const { return m_probed.count(bareJid) > 0; }

    static gloox::PrivacyListHandler::PrivacyList invisibleList(const std::string& conferenceHost);
    static const std::string& invisibleListName();

private:
    void hide();
    void show(gloox::Presence::PresenceType type);
    void broadcast(gloox::Presence::PresenceType type);
    void tellSubscribersUnavailable();
    void probe(const std::list<std::string>& contacts);
    void fallBackOnline();

    void handlePrivacyListNames(const std::string&, const std::string&, const gloox::StringList&) override {}
    void handlePrivacyList(const std::string&, const gloox::PrivacyListHandler::PrivacyList&) override {}
    void handlePrivacyListChanged(const std::string&) override {}
    void handlePrivacyListResult(const std::string& id, gloox::PrivacyListResult result) override;

    void handleDiscoInfo(const gloox::JID& from, const gloox::Disco::Info& info, int context) override;
    void handleDiscoItems(const gloox::JID&, const gloox::Disco::Items&, int) override {}
    void handleDiscoError(const gloox::JID& from, const gloox::Error* error, int context) override;

    void onConnect() override {}
    void onDisconnect(gloox::ConnectionError) override {}
    void onResourceBind(const std::string& resource) override;
    bool onTLSConnect(const gloox::CertInfo& info) override { return m_hooks.acceptsCertificate(info); }

    bool handleIq(const gloox::IQ&) override { return false; }
    void handleIqID(const gloox::IQ& iq, int context) override;

    gloox::Client& m_client;
    gloox::PrivacyManager m_manager;
    const std::string m_conferenceHost;
    const Hooks m_hooks;
    // What contacts were last sent.
    gloox::Presence::PresenceType m_sent = gloox::Presence::Available;
    bool m_connecting = true;  // until start()
    bool m_hiding = false;     // invisible asked for, or reached
    bool m_listAsked = false;  // the list was asked for on this connection
    std::string m_storeId;
    std::string m_activateId;
    std::set<std::string> m_probed;
};
