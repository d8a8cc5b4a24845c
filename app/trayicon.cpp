/*
 * Builds the tray icon and its menu from a fixed table and wires both to functions of the root
 * object by name. A click travels from activated through trayIconActivated and triggered to the
 * root's trayIconTriggered.
 */
#include "app/trayicon.h"

#include <QAction>
#include <QMenu>

namespace {

struct MenuEntry {
    const char* icon;
    const char* text;
    const char* rootFunction;  // a SLOT() signature
};

// Texts are fixed: the tray menu is not translated.
const MenuEntry menuEntries[] = {
    {":/resource/images/main/common/mainpanel.png", "Brimlo导航", SLOT(brimlo())},
    {":/resource/images/main/common/about.png", "关于Brimlo", SLOT(about())},
    {":/resource/images/main/common/switch.png", "切换用户", SLOT(switchUser())},
    {":/resource/images/main/common/relogin.png", "重新登录", SLOT(relogin())},
    {":/resource/images/main/common/quit.png", "退出", SLOT(main_quit())},
};

}  // namespace

TrayIcon::TrayIcon(QObject* parent) : QSystemTrayIcon(parent) {}

TrayIcon* TrayIcon::build(QObject* rootObject) {
    QList<QAction*> actions;
    for (const MenuEntry& entry : menuEntries) {
        QAction* action =
            new QAction(QIcon(QString::fromUtf8(entry.icon)), QString::fromUtf8(entry.text), rootObject);
        // Connected by name because the root is known here only as a QObject. The name is looked
        // up at run time: a missing function gives a warning and an entry that does nothing.
        QObject::connect(action, SIGNAL(triggered()), rootObject, entry.rootFunction);
        actions << action;
    }
    QMenu* menu = new QMenu();
    menu->addActions(actions);

    TrayIcon* icon = new TrayIcon(rootObject);
    connect(icon, &QSystemTrayIcon::activated, icon, &TrayIcon::trayIconActivated);
    QObject::connect(icon, SIGNAL(triggered()), rootObject, SLOT(trayIconTriggered()));
    // TrayIconUpdate finds the icon by this name, so the two must stay the same.
    icon->setObjectName(QStringLiteral("TrayIcon"));
    icon->setContextMenu(menu);
    icon->setIcon(QIcon(QStringLiteral(":/resource/logo.ico")));
    icon->setVisible(true);
    icon->setToolTip(QStringLiteral("Brimlo"));
    return icon;
}

void TrayIcon::trayIconActivated(QSystemTrayIcon::ActivationReason reason) {
    // Double clicks, middle clicks and context-menu requests arrive here too and are ignored.
    if (reason == QSystemTrayIcon::Trigger) {
        emit triggered();
        emit triggered();
    }
}
