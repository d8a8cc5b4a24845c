#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QDBusPendingCallWatcher;
class QSystemTrayIcon;

// New-message notifications through the desktop's notification service on the session bus
// (org.freedesktop.Notifications), one per conversation: a newer message replaces the older notice.
// At most one request per conversation is on its way to the service; what comes meanwhile waits, and only
// the newest of it follows, so a flood of messages never floods the desktop or the service.
// Without the service, the tray icon's balloon is used when one is set.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QObject* parent = nullptr);

    static constexpr int kMaxTitleLength = 64;
    static constexpr int kMaxBodyLength = 120;

    // Shown as plain text, shortened to the limits above.
    Q_INVOKABLE void notify(const QString& conversationId, const QString& title, const QString& body);
    // Closes the notice of a conversation that the user has opened.
    Q_INVOKABLE void withdraw(const QString& conversationId);

    void setFallbackTray(QSystemTrayIcon* tray);
    // A notice of the conversation is shown (its id is known) and not yet closed.
    bool hasNotice(const QString& conversationId) const {
        return m_idByConversation.contains(conversationId);
    }

    // Plain text the notification service shows as such even where it understands markup.
    static QString escapedBody(const QString& text);
    static QString shortened(const QString& text, int maxLength);

signals:
    // The user clicked the notice of this conversation.
    void activated(const QString& conversationId);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Notice {
        QString title;
        QString body;
    };
    void send(const QString& conversationId, const Notice& notice);
    void remember(const QString& conversationId, QDBusPendingCallWatcher* watcher);
    bool serviceAvailable() const;

    QHash<QString, uint> m_idByConversation;
    QHash<uint, QString> m_conversationById;
    // Conversations whose request has no answer yet, with the newest notice that waits for it (if any).
    QHash<QString, Notice> m_waiting;
    QSet<QString> m_inFlight;
    // Withdrawn while their request was on its way: closed once the service names the notice.
    QSet<QString> m_withdrawnInFlight;
    QSystemTrayIcon* m_fallbackTray = nullptr;
    QString m_fallbackConversation;
};
