#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusConnection;
class QWidget;

// A desktop notification service for the demo and the screenshots: each notice it receives is drawn as a
// bubble in the top right corner of the screen; a click on the bubble is the notice's default action.
class NoticeService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NoticeService(QDBusConnection& bus, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    void close(uint id, uint reason);
    void arrange();

    QDBusConnection& m_bus;
    QHash<uint, QPointer<QWidget>> m_bubbles;
    QList<uint> m_order;
    uint m_lastId = 0;
};
