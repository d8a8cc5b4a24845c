/*
 * Forwards changes to the tray icon, looked up anew on each call; without a root or icon the call
 * does nothing.
 */
#include "app/trayiconupdate.h"

#include <QSystemTrayIcon>

#include "app/startup.h"

namespace {

QSystemTrayIcon* findTrayIcon() {
    QObject* root = rootObject();
    // The name is the one TrayIcon::build gives the icon.
    return root ? root->findChild<QSystemTrayIcon*>(QStringLiteral("TrayIcon")) : nullptr;
}

}  // namespace

TrayIconUpdate::TrayIconUpdate(QObject* parent) : QObject(parent) {}

void TrayIconUpdate::updateTrayIcon(QString strIcon) {
    if (QSystemTrayIcon* icon = findTrayIcon()) {
        icon->setIcon(QIcon(strIcon));
    }
}

void TrayIconUpdate::updateTrayIconTips(QString strTips) {
    if (QSystemTrayIcon* icon = findTrayIcon()) {
        icon->setToolTip(strTips);
    }
}
