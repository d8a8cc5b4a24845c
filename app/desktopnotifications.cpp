/*
 * Turns messages into D-Bus Notify calls and keeps two hashes, conversation to id and id to
 * conversation, because the service reports clicks and closings by id alone. notify() shortens the
 * texts, then parks them behind an unanswered request, shows them through the tray, or passes them
 * to send(). The reply handler connected in remember() records the id, carries out a withdrawal
 * made meanwhile and feeds a parked notice back into notify(). Nothing here locks, so calls belong
 * on the object's own thread.
 */
#include "app/desktopnotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "app/logging.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // The slots are bound by string, so their parameters must match the D-Bus signal's types; a
    // mismatch shows only at run time.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

QString DesktopNotifications::shortened(const QString& text, int maxLength) {
    QString flat = text.simplified();
    if (flat.size() <= maxLength) {
        return flat;
    }
    // One place is kept for the ellipsis: with maxLength 64, a title of 70 characters becomes 63
    // characters and the ellipsis.
    int cut = maxLength - 1;
    // A cut inside a surrogate pair would leave half a character, so the whole pair goes.
    if (cut > 0 && flat.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return flat.left(cut) + QChar(0x2026);
}

QString DesktopNotifications::escapedBody(const QString& text) {
    // notify() shortens before send() escapes, so the cut cannot split an entity and the limit
    // counts the characters the user sees.
    return text.toHtmlEscaped();
}

bool DesktopNotifications::serviceAvailable() const {
    // Asked for each notice instead of remembered, so a service that starts or stops later is
    // noticed.
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService);
}

void DesktopNotifications::setFallbackTray(QSystemTrayIcon* tray) {
    // Without this, setting the same tray twice would emit activated() twice for one click.
    if (m_fallbackTray) {
        disconnect(m_fallbackTray, nullptr, this, nullptr);
    }
    m_fallbackTray = tray;
    if (tray) {
        // The click signal does not say which message it belongs to, so the conversation shown
        // last is taken.
        connect(tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (!m_fallbackConversation.isEmpty()) {
                emit activated(m_fallbackConversation);
            }
        });
    }
}

void DesktopNotifications::notify(const QString& conversationId, const QString& title, const QString& body) {
    const Notice notice{shortened(title, kMaxTitleLength), shortened(body, kMaxBodyLength)};
    // Until the reply brings an id, a second request could not name the notice to replace. If A is
    // on its way and B and then C arrive, C overwrites B; the newer message also cancels a
    // withdrawal made before it.
    if (m_inFlight.contains(conversationId)) {
        m_withdrawnInFlight.remove(conversationId);
        m_waiting.insert(conversationId, notice);
        return;
    }
    if (!serviceAvailable()) {
        if (m_fallbackTray) {
            m_fallbackConversation = conversationId;
            m_fallbackTray->showMessage(notice.title, notice.body);
        }
        return;
    }
    send(conversationId, notice);
}

void DesktopNotifications::send(const QString& conversationId, const Notice& notice) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("brimlo-zelk"));
    // A stored id replaces that notice, and 0 asks for a new one; the final -1 leaves the display
    // time to the service.
    call << QStringLiteral("Brimlo") << m_idByConversation.value(conversationId, 0u) << QString()
         << notice.title << escapedBody(notice.body) << QStringList{kDefaultAction, tr("打开")} << hints
         << -1;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    m_inFlight.insert(conversationId);
    remember(conversationId, watcher);
}

void DesktopNotifications::remember(const QString& conversationId, QDBusPendingCallWatcher* watcher) {
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, conversationId](QDBusPendingCallWatcher* w) {
                QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                // Both marks must go first: otherwise withdraw() below would mark the conversation
                // again and notify() would park the notice again.
                m_inFlight.remove(conversationId);
                const bool withdrawn = m_withdrawnInFlight.remove(conversationId);
                if (reply.isError()) {
                    qCDebug(lcApp).noquote() << "桌面通知失败" << reply.error().name();
                } else {
                    const uint id = reply.value();
                    const uint previous = m_idByConversation.value(conversationId, 0u);
                    // The service may answer with a new id instead of the one to be replaced; the
                    // old id must then no longer lead to this conversation.
                    if (previous != 0 && previous != id) {
                        m_conversationById.remove(previous);
                    }
                    m_idByConversation.insert(conversationId, id);
                    m_conversationById.insert(id, conversationId);
                    // No notice can be waiting in this case, since notify() clears the withdrawal
                    // mark whenever it parks one.
                    if (withdrawn) {
                        withdraw(conversationId);
                    }
                }
                const auto waiting = m_waiting.constFind(conversationId);
                if (waiting != m_waiting.constEnd()) {
                    // Copied before the erase, which ends the entry's life. This also runs after a
                    // failed request, and shortening again changes nothing because the texts
                    // already fit.
                    const Notice notice = waiting.value();
                    m_waiting.erase(waiting);
                    notify(conversationId, notice.title, notice.body);
                }
            });
}

void DesktopNotifications::withdraw(const QString& conversationId) {
    if (m_fallbackConversation == conversationId) {
        m_fallbackConversation.clear();
    }
    m_waiting.remove(conversationId);
    // No return here: an earlier notice may still be showing, so it is closed below at once, and
    // the one on its way after its reply.
    if (m_inFlight.contains(conversationId)) {
        m_withdrawnInFlight.insert(conversationId);
    }
    const uint id = m_idByConversation.take(conversationId);
    if (id == 0) {
        return;
    }
    m_conversationById.remove(id);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
    // The service's signals can concern other programs' notices too; an id not recorded here is
    // ignored.
    const auto found = m_conversationById.constFind(id);
    if (found == m_conversationById.constEnd() || actionKey != kDefaultAction) {
        return;
    }
    emit activated(found.value());
}

void DesktopNotifications::onNotificationClosed(uint id, uint) {
    const QString conversationId = m_conversationById.take(id);
    // The entry goes only while it still names this id, so that closing an old notice cannot make
    // a newer one forgotten.
    if (!conversationId.isEmpty() && m_idByConversation.value(conversationId) == id) {
        m_idByConversation.remove(conversationId);
    }
}
