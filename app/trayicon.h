#pragma once

#include <QSystemTrayIcon>

// The client's icon in the system tray. A single click is reported as triggered(), twice.
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);

    // Builds the icon with its five-entry menu; each entry and a click call functions of rootObject,
    // which also owns the icon and the entries.
    static TrayIcon* build(QObject* rootObject);

signals:
    void triggered();

public slots:
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
};
