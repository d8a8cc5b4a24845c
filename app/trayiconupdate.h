#pragma once

#include <QObject>
#include <QString>

// Lets the front end change the tray icon's picture and tool tip.
class TrayIconUpdate : public QObject {
    Q_OBJECT
public:
    explicit TrayIconUpdate(QObject* parent = nullptr);

    // strIcon: a resource or file path; a picture that cannot be loaded gives an empty icon.
    Q_INVOKABLE void updateTrayIcon(QString strIcon);
    Q_INVOKABLE void updateTrayIconTips(QString strTips);
};
