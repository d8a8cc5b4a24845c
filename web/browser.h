#pragma once

#include <QScopedPointer>
#include <QVector>

#include "web/downloadmanagerwidget.h"

class BrowserWindow;
class QWebEngineProfile;

// Owner of the tabbed browser's windows, of its download list and of its off-the-record profile.
class Browser {
public:
    Browser();
    ~Browser();

    BrowserWindow* createWindow(bool offTheRecord = false);
    BrowserWindow* createDevToolsWindow();
    QVector<BrowserWindow*> windows() const { return m_windows; }
    DownloadManagerWidget& downloadManagerWidget() { return m_downloadManagerWidget; }

private:
    BrowserWindow* addWindow(QWebEngineProfile* profile, bool forDevTools);

    QVector<BrowserWindow*> m_windows;
    DownloadManagerWidget m_downloadManagerWidget;
    QScopedPointer<QWebEngineProfile> m_otrProfile;
};
