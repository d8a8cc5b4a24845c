#include "im/contactpresence.h"

#include <gloox/client.h>
#include <gloox/rostermanager.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include "im/logging.h"
#include "im/loginserver.h"
#include "local/processwide.h"

namespace {

const QString kOnline = QStringLiteral("online");
const QString kAway = QStringLiteral("away");
const QString kOffline = QStringLiteral("offline");

int rank(const QString& status) {
    return status == kOnline ? 2 : status == kAway ? 1 : 0;
}

// Presence of the item is already seen, or has been asked for.
bool seenOrAsked(gloox::SubscriptionType subscription) {
    switch (subscription) {
        case gloox::S10nTo:
        case gloox::S10nToIn:
        case gloox::S10nBoth:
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
    const gloox::RosterItem* item = client.rosterManager()->getRosterItem(contact);
    if (item == nullptr || !seenOrAsked(item->subscription())) {
        client.rosterManager()->subscribe(contact);
    }
}

QString accountOf(const gloox::JID& jid) {
    return QString::fromStdString(jid.username());
}

}  // namespace

ContactPresence* ContactPresence::m_instance = nullptr;

ContactPresence* ContactPresence::getInstance() {
    return createOnce(m_instance, [] { return new ContactPresence(); });
}

ContactPresence::ContactPresence(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance() != nullptr) {
        moveToThread(QCoreApplication::instance()->thread());
    }
    connect(
        LoginServer::getInstance(), &LoginServer::clientConnected, this,
        [this](gloox::Client* client) { follow(client); }, Qt::DirectConnection);
}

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

QString ContactPresence::better(const QString& first, const QString& second) {
    return rank(second) > rank(first) ? second : first;
}

bool ContactPresence::isOrganisationAccount(const gloox::JID& jid, const gloox::JID& own) {
    static const QRegularExpression account(QStringLiteral("^[0-9]+pq[0-9]+$"));
    return jid.server() == own.server() && jid.bare() != own.bare() &&
           account.match(accountOf(jid)).hasMatch();
}

// Receive thread, once per client that has logged in (login and every relogin).
void ContactPresence::follow(gloox::Client* client) {
    m_client.store(client);
    QMetaObject::invokeMethod(
        this, [this] { forgetAll(); }, Qt::QueuedConnection);
    client->rosterManager()->registerRosterListener(this, true);
    if (m_away.load()) {
        client->setPresence(gloox::Presence::Away, 1, gloox::EmptyString);
    }
}

void ContactPresence::handleRosterPresence(const gloox::RosterItem& item, const std::string& resource,
                                           gloox::Presence::PresenceType presence, const std::string&) {
    const QString account = accountOf(gloox::JID(item.jidJID().bare()));
    const QString status = statusOf(presence);
    const QString resourceName = QString::fromStdString(resource);
    QMetaObject::invokeMethod(
        this, [this, account, resourceName, status] { record(account, resourceName, status); },
        Qt::QueuedConnection);
}

void ContactPresence::handleItemRemoved(const gloox::JID& jid) {
    const QString account = accountOf(jid);
    QMetaObject::invokeMethod(
        this,
        [this, account] {
            if (m_statusByResource.remove(account) > 0) {
                emit presenceChanged(account, kOffline);
            }
        },
        Qt::QueuedConnection);
}

bool ContactPresence::handleSubscriptionRequest(const gloox::JID& jid, const std::string&) {
    gloox::Client* client = m_client.load();
    const bool accepted = client != nullptr && isOrganisationAccount(jid, client->jid());
    qCDebug(lcIm).noquote() << "出席订阅请求" << QString::fromStdString(jid.bare()) << accepted;
    if (accepted) {
        askToSee(*client, gloox::JID(jid.bare()));
    }
    return accepted;
}

void ContactPresence::record(const QString& account, const QString& resource, const QString& status) {
    const QString before = presenceOf(account);
    QHash<QString, QString>& resources = m_statusByResource[account];
    if (status == kOffline) {
        resources.remove(resource);
        if (resources.isEmpty()) {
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
    gloox::Client* client = m_client.load();
    if (client == nullptr || strAccount.isEmpty()) {
        return;
    }
    LoginServer::getInstance()->runOnClientThread(client, [strAccount](gloox::Client& current) {
        gloox::JID contact;
        contact.setUsername(strAccount.toStdString());
        contact.setServer(current.jid().server());
        if (isOrganisationAccount(contact, current.jid())) {
            askToSee(current, contact);
        }
    });
}

bool ContactPresence::setOwnPresence(const QString& strStatus) {
    if (strStatus != kOnline && strStatus != kAway) {
        return false;
    }
    const bool away = strStatus == kAway;
    if (m_away.exchange(away) != away) {
        emit ownPresenceChanged(strStatus);
    }
    if (gloox::Client* client = m_client.load()) {
        LoginServer::getInstance()->runOnClientThread(client, [away](gloox::Client& current) {
            current.setPresence(away ? gloox::Presence::Away : gloox::Presence::Available, 1,
                                gloox::EmptyString);
        });
    }
    return true;
}

QString ContactPresence::ownPresence() const {
    return m_away.load() ? kAway : kOnline;
}
