#include "web/webwindowsquit.h"

#include <QApplication>
#include <QWebEngineView>
#include <QWidget>

#include "web/browserwindow.h"
#include "web/webpopupwindow.h"

void deleteWebWindowsOnQuit() {
    static bool connected = false;
    if (connected) {
        return;
    }
    connected = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QWebEngineView*>(window) || qobject_cast<BrowserWindow*>(window) ||
                qobject_cast<WebPopupWindow*>(window)) {
                delete window;
            }
        }
    });
}
