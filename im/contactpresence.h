#pragma once

#include <gloox/presence.h>
#include <gloox/rosterlistener.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "im/ownpresence.h"

namespace gloox {
class Client;
}

// Online, away or offline of the contacts, from the presence of the roster's items, and one's own
// presence (online, away, invisible; see OwnPresence). Contacts of the organisation that ask to see one's
// presence are accepted (and asked back). Roster callbacks run on the receive thread; the statuses are kept
// and announced on the main thread. The chosen own presence holds for every connection until changed.
class ContactPresence : public QObject, public gloox::RosterListener {
    Q_OBJECT
public:
    static ContactPresence* getInstance();

    // "online", "away" or "offline" (also for accounts never heard of).
    Q_INVOKABLE QString presenceOf(const QString& strAccount) const;
    // Asks to see the presence of an account not yet in the roster; asked again on every connection.
    Q_INVOKABLE void watch(const QString& strAccount);
    // "online", "away" or "invisible" (only where the server supports it, see invisibleSupport());
    // anything else is refused (false).
    Q_INVOKABLE bool setOwnPresence(const QString& strStatus);
    Q_INVOKABLE QString ownPresence() const;
    // Whether the server can hide one's presence: "unknown" before the first connection has been asked,
    // then "supported" or "unsupported" (for the last connection).
    Q_INVOKABLE QString invisibleSupport() const;

    static QString statusOf(gloox::Presence::PresenceType type);
    // The better of two statuses: online over away over offline.
    static QString better(const QString& first, const QString& second);
    // Accounts of the organisation: the organisation id, "pq" and the user id, on our own server.
    static bool isOrganisationAccount(const gloox::JID& jid, const gloox::JID& own);

signals:
    void presenceChanged(QString strAccount, QString strStatus);
    void ownPresenceChanged(QString strStatus);
    void invisibleSupportChanged(QString strSupport);

private:
    static ContactPresence* m_instance;
    explicit ContactPresence(QObject* parent = nullptr);
    void prepare(gloox::Client* client);
    void follow(gloox::Client* client);
    OwnPresence* ownPresenceOf(gloox::Client* client);
    void handleOwnPresenceEvent(gloox::Client* client, OwnPresence::Event event);
    void setInvisibleSupport(int support);

    // Main thread, queued from the receive thread by name: Qt copies the arguments into the event. The
    // captures of a queued lambda, written on one thread and read on the other, would cross only Qt's own
    // locks, which the thread-sanitizer runs do not see.
private slots:
    // Asks again for the accounts watched so far.
    void watchAgain();
    // Records the status of one resource of an account.
    void record(const QString& account, const QString& resource, const QString& status);
    void forget(const QString& account);
    void forgetAll();

private:
    void handleItemAdded(const gloox::JID&) override {}
    void handleItemSubscribed(const gloox::JID&) override {}
    void handleItemRemoved(const gloox::JID& jid) override;
    void handleItemUpdated(const gloox::JID&) override {}
    void handleItemUnsubscribed(const gloox::JID&) override {}
    void handleRoster(const gloox::Roster&) override {}
    void handleRosterPresence(const gloox::RosterItem& item, const std::string& resource,
                              gloox::Presence::PresenceType presence, const std::string& msg) override;
    void handleSelfPresence(const gloox::RosterItem&, const std::string&, gloox::Presence::PresenceType,
                            const std::string&) override {}
    bool handleSubscriptionRequest(const gloox::JID& jid, const std::string& msg) override;
    bool handleUnsubscriptionRequest(const gloox::JID&, const std::string&) override { return false; }
    void handleNonrosterPresence(const gloox::Presence& presence) override;
    void handleRosterError(const gloox::IQ&) override {}

    std::atomic<gloox::Client*> m_client{nullptr};
    std::atomic<int> m_own{int(OwnPresence::Status::Online)};
    std::atomic<int> m_invisibleSupport{0};  // 0 unknown, 1 supported, 2 unsupported
    // One per client; made on the building thread, used on that client's receive loop.
    std::mutex m_ownPresenceLock;
    std::map<gloox::Client*, std::unique_ptr<OwnPresence>> m_ownPresence;
    // Main thread only: status per resource, per account; the accounts watched.
    QHash<QString, QHash<QString, QString>> m_statusByResource;
    QSet<QString> m_watched;
};
