/*
 * Switches one client connection between visible and invisible by driving a privacy list through
 * store, activate and unset requests. The wanted status is read at resource binding and again in
 * start(), and apply() handles each change. A small roster extension supplies the contacts to
 * probe before the list becomes active. Request ids kept in m_storeId and m_activateId tie each
 * server answer to the step that is waiting for it, and clearing an id abandons that step. While
 * connecting, the roster answer triggers the activation; after start(), the store result does.
 */
#include "im/ownpresence.h"

#include <gloox/client.h>
#include <gloox/disco.h>
#include <gloox/gloox.h>
#include <gloox/iq.h>
#include <gloox/rostermanager.h>
#include <gloox/tag.h>

#include <utility>

namespace {

const int kPrivacyFeature = 1;
const int kRosterBeforePresence = 2;
const int kPriority = 1;
// Registration and findExtension must use the same number, and it has to lie above ExtUser, the
// range gloox leaves to applications.
const int kContactList = gloox::ExtUser + 41;

// Contacts that receive our presence.
bool seesUs(gloox::SubscriptionType subscription) {
    // A contact we merely see ("to") is left out, since it gets no presence from us.
    return subscription == gloox::S10nFrom || subscription == gloox::S10nFromOut ||
           subscription == gloox::S10nBoth;
}

// A roster query and, in its answer, the contacts whose presence we receive.
class ContactList : public gloox::StanzaExtension {
public:
    explicit ContactList(const gloox::Tag* tag = nullptr) : StanzaExtension(kContactList) {
        // Without a tag the object is the registered prototype or the outgoing query, so its list
        // stays empty.
        if (tag == nullptr) {
            return;
        }
        for (const gloox::Tag* item : tag->findChildren("item")) {
            const std::string& subscription = item->findAttribute("subscription");
            // Of three items marked "to", "from" and "both", the first and third are kept.
            if (subscription == "to" || subscription == "both") {
                m_seen.push_back(gloox::JID(item->findAttribute("jid")).bare());
            }
        }
    }
    const std::list<std::string>& seen() const { return m_seen; }

    const std::string& filterString() const override {
        static const std::string filter = "/iq/query[@xmlns='" + gloox::XMLNS_ROSTER + "']";
        return filter;
    }
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override { return new ContactList(tag); }
    // A query without items is a roster request; the collected contacts are not written back.
    gloox::Tag* tag() const override { return new gloox::Tag("query", gloox::XMLNS, gloox::XMLNS_ROSTER); }
    gloox::StanzaExtension* clone() const override { return new ContactList(*this); }

private:
    std::list<std::string> m_seen;
};

gloox::Presence::PresenceType visibleType(OwnPresence::Status status) {
    return status == OwnPresence::Status::Away ? gloox::Presence::Away : gloox::Presence::Available;
}

}  // namespace

OwnPresence::OwnPresence(gloox::Client& client, std::string conferenceHost, Hooks hooks)
    : m_client(client),
      m_manager(&client),
      m_conferenceHost(std::move(conferenceHost)),
      m_hooks(std::move(hooks)) {
    m_manager.registerPrivacyListHandler(this);
    // Invisible starts as online: the list is active before that presence goes out.
    m_sent = visibleType(m_hooks.wanted());
    m_client.presence().setPresence(m_sent);
    m_client.registerConnectionListener(this);
}

const std::string& OwnPresence::invisibleListName() {
    static const std::string name = "invisible";
    return name;
}

// Items are tried in order and the first match decides, so the allow item has to precede the deny
// item that matches everyone. With an empty host only the deny item remains, and presence to rooms
// is stopped too.
gloox::PrivacyListHandler::PrivacyList OwnPresence::invisibleList(const std::string& conferenceHost) {
    PrivacyList list;
    if (!conferenceHost.empty()) {
        list.emplace_back(gloox::PrivacyItem::TypeJid, gloox::PrivacyItem::ActionAllow,
                          gloox::PrivacyItem::PacketPresenceOut, conferenceHost);
    }
    list.emplace_back(gloox::PrivacyItem::TypeUndefined, gloox::PrivacyItem::ActionDeny,
                      gloox::PrivacyItem::PacketPresenceOut);
    return list;
}

void OwnPresence::onResourceBind(const std::string&) {
    if (m_hooks.wanted() == Status::Invisible) {
        m_hiding = true;
        m_listAsked = true;
        m_storeId = m_manager.store(invisibleListName(), invisibleList(m_conferenceHost));
        m_client.registerStanzaExtension(new ContactList());
        gloox::IQ query(gloox::IQ::Get, gloox::JID(), m_client.getID());
        query.addExtension(new ContactList());
        m_client.send(query, this, kRosterBeforePresence);
    }
}

void OwnPresence::handleIqID(const gloox::IQ& iq, int context) {
    // Ignored once start() has run, when hiding was given up meanwhile, or when activation is
    // already requested.
    if (context != kRosterBeforePresence || !m_connecting || !m_hiding || !m_activateId.empty()) {
        return;
    }
    if (const auto* contacts = iq.findExtension<ContactList>(kContactList)) {
        probe(contacts->seen());
    }
    // Also reached when the answer holds no roster, so a failed query skips the probes but not the
    // hiding. The store result is not awaited.
    m_activateId = m_manager.setActive(invisibleListName());
}

void OwnPresence::start() {
    m_connecting = false;
    m_client.disco()->getDiscoInfo(gloox::JID(m_client.jid().server()), gloox::EmptyString, this,
                                   kPrivacyFeature);
    // If hiding began at binding, m_hiding makes this a no-op; it matters when the choice has
    // changed since.
    apply(m_hooks.wanted());
}

// After a refused list m_hiding is false but m_listAsked still true. Choosing Invisible then tries
// again, while Online or Away goes through show() and unsets the list even if m_sent already
// matches.
void OwnPresence::apply(Status status) {
    if (status == Status::Invisible) {
        if (!m_hiding) {
            hide();
        }
    } else if (m_hiding || m_listAsked) {
        show(visibleType(status));
    } else if (m_sent != visibleType(status)) {
        broadcast(visibleType(status));
    }
}

void OwnPresence::hide() {
    m_hiding = true;
    m_listAsked = true;
    m_activateId.clear();
    m_storeId = m_manager.store(invisibleListName(), invisibleList(m_conferenceHost));
}

void OwnPresence::show(gloox::Presence::PresenceType type) {
    m_hiding = false;
    m_listAsked = false;
    // A late answer to an earlier store or activation now matches nothing, so it cannot hide the
    // user again or report an event.
    m_storeId.clear();
    m_activateId.clear();
    // The server handles the session's stanzas in order: the list is off before the presence goes out.
    m_manager.unsetActive();
    broadcast(type);
}

void OwnPresence::broadcast(gloox::Presence::PresenceType type) {
    m_client.setPresence(type, kPriority, gloox::EmptyString);
    m_sent = type;
}

void OwnPresence::tellSubscribersUnavailable() {
    // Must run before activation, because the active list would stop these directed presences as
    // well. m_sent stays unchanged.
    for (const auto& entry : *m_client.rosterManager()->roster()) {
        if (entry.second != nullptr && seesUs(entry.second->subscription())) {
            m_client.setPresence(gloox::JID(entry.second->jidJID().bare()), gloox::Presence::Unavailable, 0);
        }
    }
}

// The list would stop these too; the answers come to this resource.
void OwnPresence::probe(const std::list<std::string>& contacts) {
    for (const std::string& contact : contacts) {
        // Entries are not removed, so probed() stays true for the contact as long as this object
        // lives.
        m_probed.insert(contact);
        m_client.send(gloox::Presence(gloox::Presence::Probe, gloox::JID(contact)));
    }
}

// Clearing both ids keeps the report single: if store and activation are both pending and both
// refused, the second refusal is ignored.
void OwnPresence::fallBackOnline() {
    m_hiding = false;
    m_storeId.clear();
    m_activateId.clear();
    // Visible without the list: rather online than without presence, which would hold back the messages
    // sent to the bare address.
    broadcast(gloox::Presence::Available);
    m_hooks.report(Event::FellBackOnline);
}

void OwnPresence::handlePrivacyListResult(const std::string& id, gloox::PrivacyListResult result) {
    // An empty id means no request is pending, so it must not match an answer.
    if (!m_storeId.empty() && id == m_storeId) {
        m_storeId.clear();
        if (result != gloox::ResultStoreSuccess) {
            fallBackOnline();
        } else if (!m_connecting && m_activateId.empty()) {
            // Contacts have seen us on this connection: each is told we left, then the list stops the rest.
            tellSubscribersUnavailable();
            m_activateId = m_manager.setActive(invisibleListName());
        }
    } else if (!m_activateId.empty() && id == m_activateId) {
        m_activateId.clear();
        if (result != gloox::ResultActivateSuccess) {
            fallBackOnline();
        } else {
            m_hooks.report(Event::Hidden);
        }
    }
}

void OwnPresence::handleDiscoInfo(const gloox::JID&, const gloox::Disco::Info& info, int context) {
    if (context == kPrivacyFeature) {
        // Reported only; hiding neither waits for this answer nor depends on it.
        m_hooks.report(info.hasFeature(gloox::XMLNS_PRIVACY) ? Event::Supported : Event::Unsupported);
    }
}

void OwnPresence::handleDiscoError(const gloox::JID&, const gloox::Error*, int context) {
    if (context == kPrivacyFeature) {
        m_hooks.report(Event::Unsupported);
    }
}
