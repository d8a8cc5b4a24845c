/*
 * Finds the open web windows among the application's top-level widgets and deletes them, either
 * when the application quits or at once when asked.
 */
#include "web/webwindowsquit.h"

#include <QApplication>
#include <QList>
#include <QWebEngineView>
#include <QWidget>

#include "web/browserwindow.h"
#include "web/webpopupwindow.h"

namespace {

QList<QWidget*> openWebWindows() {
    QList<QWidget*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A view embedded in another window is not top-level, so it is not listed; it goes with
        // the window that holds it.
        if (qobject_cast<QWebEngineView*>(window) || qobject_cast<BrowserWindow*>(window) ||
            qobject_cast<WebPopupWindow*>(window)) {
            found << window;
        }
    }
    return found;
}

}  // namespace

void deleteWebWindowsOnQuit() {
    static bool connected = false;
    if (connected) {
        return;
    }
    connected = true;
    // The list is built when the signal fires, so it holds the windows open at that moment.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { qDeleteAll(openWebWindows()); });
}

void closeWebWindows() {
    // Not close(): a browser window with several tabs would ask first.
    for (QWidget* window : openWebWindows()) {
        // Hiding takes effect now, while the deletion waits for the event loop, so a window whose
        // own code led here can still return.
        window->hide();
        window->deleteLater();
    }
}
