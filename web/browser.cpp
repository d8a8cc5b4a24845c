/*
 * Creates the browser's windows, keeps a list of those still open and sends the downloads of both
 * profiles to one download list. Windows remove themselves from the list when they are destroyed.
 */
#include "web/browser.h"

#include <QWebEngineProfile>

#include "web/browserwindow.h"

Browser::Browser() : m_otrProfile(new QWebEngineProfile) {
    // An open download list alone must not keep the application running.
    m_downloadManagerWidget.setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested,
                     &m_downloadManagerWidget, &DownloadManagerWidget::downloadRequested);
    QObject::connect(m_otrProfile.get(), &QWebEngineProfile::downloadRequested, &m_downloadManagerWidget,
                     &DownloadManagerWidget::downloadRequested);
}

Browser::~Browser() {
    // Windows live on until closed; they must not reach back to a browser that is gone, and the
    // off-the-record profile must outlive the pages that use it.
    const QVector<BrowserWindow*> open = m_windows;
    // Emptied first, with the loop working on a copy, because deleting a window runs the handler
    // that removes it from m_windows.
    m_windows.clear();
    for (BrowserWindow* window : open) {
        window->browserGone();
        if (window->profile() == m_otrProfile.get()) {
            delete window;
        }
    }
}

BrowserWindow* Browser::createWindow(bool offTheRecord) {
    return addWindow(offTheRecord ? m_otrProfile.get() : QWebEngineProfile::defaultProfile(), false);
}

BrowserWindow* Browser::createDevToolsWindow() {
    return addWindow(QWebEngineProfile::defaultProfile(), true);
}

BrowserWindow* Browser::addWindow(QWebEngineProfile* profile, bool forDevTools) {
    auto* window = new BrowserWindow(this, profile, forDevTools);
    m_windows.append(window);
    // The download widget is the context object because it dies with the browser: a window that
    // outlives the browser then no longer calls into it. The handler only compares the pointer, as
    // the window is already being destroyed.
    QObject::connect(window, &QObject::destroyed, &m_downloadManagerWidget,
                     [this, window] { m_windows.removeOne(window); });
    window->show();
    return window;
}
