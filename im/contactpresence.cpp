/*
 * Keeps the presence of contacts per account and resource, and this client's own presence across
 * logins. LoginServer's signals bring in a client: prepare() gives it an OwnPresence and registers
 * the roster listener, then follow() makes it the current client once it has connected. Roster
 * callbacks turn what they get into strings and queue it to this object's thread, where record()
 * and forget() update the table and signal changes. The status table and the watched set have no
 * lock and belong to that thread; values shared with the receive thread are atomic or, for the
 * OwnPresence map, guarded by a mutex.
 */
#include "im/contactpresence.h"

#include <gloox/client.h>
#include <gloox/rostermanager.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include "im/logging.h"
#include "im/loginserver.h"
#include "im/receiveloop.h"
#include "local/deploymentsettings.h"
#include "local/processwide.h"

namespace {

const QString kOnline = QStringLiteral("online");
const QString kAway = QStringLiteral("away");
const QString kOffline = QStringLiteral("offline");
const QString kInvisible = QStringLiteral("invisible");

const QString& nameOf(OwnPresence::Status status) {
    return status == OwnPresence::Status::Away        ? kAway
           : status == OwnPresence::Status::Invisible ? kInvisible
                                                      : kOnline;
}

QString supportName(int support) {
    return support == 1   ? QStringLiteral("supported")
           : support == 2 ? QStringLiteral("unsupported")
                          : QStringLiteral("unknown");
}

// Orders statuses for better(): online beats away, and any other text ranks with offline.
int rank(const QString& status) {
    return status == kOnline ? 2 : status == kAway ? 1 : 0;
}

// Presence of the item is already seen, or has been asked for.
bool seenOrAsked(gloox::SubscriptionType subscription) {
    switch (subscription) {
        case gloox::S10nTo:
        case gloox::S10nToIn:
        case gloox::S10nBoth:
        // In the Out states our request is still pending, so asking again would only repeat it.
        case gloox::S10nNoneOut:
        case gloox::S10nNoneOutIn:
        case gloox::S10nFromOut:
            return true;
        default:
            return false;
    }
}

// Asks to see the presence of contact (a bare address) unless it is seen or asked for already.
void askToSee(gloox::Client& client, const gloox::JID& contact) {
    // A contact missing from the roster gives null and is asked like one without a subscription.
    const gloox::RosterItem* item = client.rosterManager()->getRosterItem(contact);
    if (item == nullptr || !seenOrAsked(item->subscription())) {
        client.rosterManager()->subscribe(contact);
    }
}

QString accountOf(const gloox::JID& jid) {
    return QString::fromStdString(jid.username());
}

// Accounts are bare user names, completed with the client's own server. Our own account and names
// that do not fit the organisation's pattern are skipped without notice.
void askToSeeAccounts(gloox::Client& client, const QList<QString>& accounts) {
    for (const QString& account : accounts) {
        gloox::JID contact;
        contact.setUsername(account.toStdString());
        contact.setServer(client.jid().server());
        if (ContactPresence::isOrganisationAccount(contact, client.jid())) {
            askToSee(client, contact);
        }
    }
}

}  // namespace

ContactPresence* ContactPresence::m_instance = nullptr;

ContactPresence* ContactPresence::getInstance() {
    return createOnce(m_instance, [] { return new ContactPresence(); });
}

ContactPresence::ContactPresence(QObject* parent) : QObject(parent) {
    // The first getInstance() call may come from any thread, but queued calls need a thread with
    // an event loop, so the object moves to the application's thread.
    if (QCoreApplication::instance() != nullptr) {
        moveToThread(QCoreApplication::instance()->thread());
    }
    // Direct, so that prepare() has finished before the emitter goes on to start the receive loop.
    // A queued call could register the roster listener after the first presence had arrived.
    connect(
        LoginServer::getInstance(), &LoginServer::clientBuilt, this,
        [this](gloox::Client* client) { prepare(client); }, Qt::DirectConnection);
    connect(
        LoginServer::getInstance(), &LoginServer::clientConnected, this,
        [this](gloox::Client* client) { follow(client); }, Qt::DirectConnection);
}

// Do-not-disturb and extended away count as away. Whatever is not listed, such as unavailable or
// error, counts as offline.
QString ContactPresence::statusOf(gloox::Presence::PresenceType type) {
    switch (type) {
        case gloox::Presence::Available:
        case gloox::Presence::Chat:
            return kOnline;
        case gloox::Presence::Away:
        case gloox::Presence::DND:
        case gloox::Presence::XA:
            return kAway;
        default:
            return kOffline;
    }
}

// On a tie the first status stays.
QString ContactPresence::better(const QString& first, const QString& second) {
    return rank(second) > rank(first) ? second : first;
}

// True for another account on our own server whose whole name is digits, "pq", digits: "7pq1"
// matches, "7pq" and "x7pq1" do not. Comparing bare addresses also excludes our own account on its
// other resources.
bool ContactPresence::isOrganisationAccount(const gloox::JID& jid, const gloox::JID& own) {
    static const QRegularExpression account(QStringLiteral("^[0-9]+pq[0-9]+$"));
    return jid.server() == own.server() && jid.bare() != own.bare() &&
           account.match(accountOf(jid)).hasMatch();
}

// Building thread, before the client's receive loop starts.
void ContactPresence::prepare(gloox::Client* client) {
    OwnPresence::Hooks hooks;
    // Reads m_own at the time of the call, so a status chosen while no client was connected still
    // reaches the next one.
    hooks.wanted = [this] { return static_cast<OwnPresence::Status>(m_own.load()); };
    hooks.report = [this, client](OwnPresence::Event event) { handleOwnPresenceEvent(client, event); };
    hooks.acceptsCertificate = [](const gloox::CertInfo& info) {
        return LoginServer::getInstance()->onTLSConnect(info);
    };
    auto own = std::make_unique<OwnPresence>(*client, deploymentsettings::conferenceHost().toStdString(),
                                             std::move(hooks));
    {
        std::lock_guard<std::mutex> locker(m_ownPresenceLock);
        // The map owns the object; an entry already stored under the same client address is
        // replaced.
        m_ownPresence[client] = std::move(own);
    }
    // From the roster on: the contacts' presence answers our initial presence, before the connection is up.
    QMetaObject::invokeMethod(this, "forgetAll", Qt::QueuedConnection);
    // True makes subscription requests synchronous: the return value of
    // handleSubscriptionRequest() is the answer sent. Registering after forgetAll is queued keeps
    // the order, so the old table is cleared before the new client's first record().
    client->rosterManager()->registerRosterListener(this, true);
}

// Null if prepare() has stored nothing for this client. The lock covers the lookup, and ownership
// stays with the map.
OwnPresence* ContactPresence::ownPresenceOf(gloox::Client* client) {
    std::lock_guard<std::mutex> locker(m_ownPresenceLock);
    const auto found = m_ownPresence.find(client);
    return found == m_ownPresence.end() ? nullptr : found->second.get();
}

// Receive thread, once per client that has logged in (login and every relogin).
void ContactPresence::follow(gloox::Client* client) {
    // Stored before watchAgain is queued, because watchAgain() reads it.
    m_client.store(client);
    QMetaObject::invokeMethod(this, "watchAgain", Qt::QueuedConnection);
    if (OwnPresence* own = ownPresenceOf(client)) {
        own->start();
    }
}

// Receive thread of client.
void ContactPresence::handleOwnPresenceEvent(gloox::Client* client, OwnPresence::Event event) {
    // Also while the client is still connecting, before follow().
    if (client != LoginServer::getInstance()->getPLoginClient()) {
        // An event from a client that is not the current login must not change the state shared by
        // all of them.
        return;
    }
    switch (event) {
        case OwnPresence::Event::Supported:
            setInvisibleSupport(1);
            break;
        case OwnPresence::Event::Unsupported:
            setInvisibleSupport(2);
            break;
        case OwnPresence::Event::FellBackOnline: {
            qCDebug(lcIm) << "服务器不支持隐身";
            setInvisibleSupport(2);
            int invisible = int(OwnPresence::Status::Invisible);
            // Changes to online only if invisible is still the wanted status. If the user has
            // switched to away in the meantime, the exchange fails, and that choice stays without
            // a signal.
            if (m_own.compare_exchange_strong(invisible, int(OwnPresence::Status::Online))) {
                QMetaObject::invokeMethod(this, "ownPresenceChanged", Qt::QueuedConnection,
                                          Q_ARG(QString, kOnline));
            }
            break;
        }
        case OwnPresence::Event::Hidden:
            qCDebug(lcIm) << "隐身";
            break;
    }
}

void ContactPresence::setInvisibleSupport(int support) {
    // exchange() returns the previous value, so a repeated report of the same support sends no
    // signal.
    if (m_invisibleSupport.exchange(support) != support) {
        QMetaObject::invokeMethod(this, "invisibleSupportChanged", Qt::QueuedConnection,
                                  Q_ARG(QString, supportName(support)));
    }
}

void ContactPresence::handleRosterPresence(const gloox::RosterItem& item, const std::string& resource,
                                           gloox::Presence::PresenceType presence, const std::string&) {
    const QString account = accountOf(gloox::JID(item.jidJID().bare()));
    const QString status = statusOf(presence);
    const QString resourceName = QString::fromStdString(resource);
    QMetaObject::invokeMethod(this, "record", Qt::QueuedConnection, Q_ARG(QString, account),
                              Q_ARG(QString, resourceName), Q_ARG(QString, status));
}

// Answers to the probes of an invisible connection that come before the roster.
void ContactPresence::handleNonrosterPresence(const gloox::Presence& presence) {
    // The callback does not name its client, so the receive loop running on this thread supplies
    // it. Without a loop, or for a sender that was not probed, the presence is dropped.
    ReceiveLoop* loop = ReceiveLoop::current();
    OwnPresence* own = loop != nullptr ? ownPresenceOf(loop->client()) : nullptr;
    if (own == nullptr || !own->probed(presence.from().bare())) {
        return;
    }
    const QString account = accountOf(gloox::JID(presence.from().bare()));
    const QString status = statusOf(presence.subtype());
    const QString resource = QString::fromStdString(presence.from().resource());
    QMetaObject::invokeMethod(this, "record", Qt::QueuedConnection, Q_ARG(QString, account),
                              Q_ARG(QString, resource), Q_ARG(QString, status));
}

void ContactPresence::handleItemRemoved(const gloox::JID& jid) {
    const QString account = accountOf(jid);
    QMetaObject::invokeMethod(this, "forget", Qt::QueuedConnection, Q_ARG(QString, account));
}

void ContactPresence::forget(const QString& account) {
    // An account without an entry was already offline to listeners, so its removal is not
    // signalled.
    if (m_statusByResource.remove(account) > 0) {
        emit presenceChanged(account, kOffline);
    }
}

// The return value accepts or refuses the request. Organisation accounts are accepted and asked in
// return, so that both sides see each other. Outside a receive loop there is no client to compare
// with, and the request is refused.
bool ContactPresence::handleSubscriptionRequest(const gloox::JID& jid, const std::string&) {
    ReceiveLoop* loop = ReceiveLoop::current();
    gloox::Client* client = loop != nullptr ? loop->client() : nullptr;
    const bool accepted = client != nullptr && isOrganisationAccount(jid, client->jid());
    qCDebug(lcIm).noquote() << "出席订阅请求" << QString::fromStdString(jid.bare()) << accepted;
    if (accepted) {
        askToSee(*client, gloox::JID(jid.bare()));
    }
    return accepted;
}

void ContactPresence::record(const QString& account, const QString& resource, const QString& status) {
    // Signals changes of the account's best status, not of single resources. With a phone online
    // and a PC away the account is online; when the phone leaves it becomes away, and when the PC
    // leaves too, offline. The old status is taken before operator[] can create an entry.
    const QString before = presenceOf(account);
    QHash<QString, QString>& resources = m_statusByResource[account];
    if (status == kOffline) {
        resources.remove(resource);
        if (resources.isEmpty()) {
            // Destroys the hash that resources refers to, so the reference must not be used after
            // this.
            m_statusByResource.remove(account);
        }
    } else {
        resources.insert(resource, status);
    }
    const QString after = presenceOf(account);
    if (after != before) {
        emit presenceChanged(account, after);
    }
}

void ContactPresence::forgetAll() {
    const QList<QString> accounts = m_statusByResource.keys();
    // Cleared before the signals, so a slot that calls presenceOf() already sees offline and
    // cannot disturb the loop, which runs over a copy of the keys.
    m_statusByResource.clear();
    for (const QString& account : accounts) {
        emit presenceChanged(account, kOffline);
    }
}

QString ContactPresence::presenceOf(const QString& strAccount) const {
    QString status = kOffline;
    const auto found = m_statusByResource.constFind(strAccount);
    if (found != m_statusByResource.constEnd()) {
        for (const QString& resourceStatus : found.value()) {
            status = better(status, resourceStatus);
        }
    }
    return status;
}

void ContactPresence::watch(const QString& strAccount) {
    if (strAccount.isEmpty()) {
        return;
    }
    // Remembered even without a client; watchAgain() asks for it after the next login.
    m_watched.insert(strAccount);
    gloox::Client* client = m_client.load();
    if (client == nullptr) {
        return;
    }
    LoginServer::getInstance()->runOnClientThread(
        client, [strAccount](gloox::Client& current) { askToSeeAccounts(current, {strAccount}); });
}

void ContactPresence::watchAgain() {
    gloox::Client* client = m_client.load();
    if (client == nullptr || m_watched.isEmpty()) {
        return;
    }
    // The lambda takes its own copy of the names, because the client's thread must not touch
    // m_watched.
    const QList<QString> accounts = m_watched.values();
    LoginServer::getInstance()->runOnClientThread(
        client, [accounts](gloox::Client& current) { askToSeeAccounts(current, accounts); });
}

bool ContactPresence::setOwnPresence(const QString& strStatus) {
    OwnPresence::Status status;
    if (strStatus == kOnline) {
        status = OwnPresence::Status::Online;
    } else if (strStatus == kAway) {
        status = OwnPresence::Status::Away;
    } else if (strStatus == kInvisible && m_invisibleSupport.load() == 1) {
        status = OwnPresence::Status::Invisible;
    } else {
        return false;
    }
    if (m_own.exchange(int(status)) != int(status)) {
        emit ownPresenceChanged(strStatus);
    }
    // Applied even if the status did not change. Without a client the choice is only stored, and
    // the result is still true.
    if (gloox::Client* client = m_client.load()) {
        LoginServer::getInstance()->runOnClientThread(client, [this, client](gloox::Client&) {
            if (OwnPresence* own = ownPresenceOf(client)) {
                // Reads m_own again when the task runs, so after two quick changes both tasks
                // apply the latest status rather than an outdated one.
                own->apply(static_cast<OwnPresence::Status>(m_own.load()));
            }
        });
    }
    return true;
}

QString ContactPresence::ownPresence() const {
    return nameOf(static_cast<OwnPresence::Status>(m_own.load()));
}

QString ContactPresence::invisibleSupport() const {
    return supportName(m_invisibleSupport.load());
}
