/*
 * Shows one page and adds what a browser window needs: a status icon, open or close decisions for
 * tabs and pop-ups, and a context menu with developer tools. The load signals keep m_loadProgress
 * up to date, and favIcon() turns that number into an icon whenever favIconChanged is sent.
 * createWindow reads the link stored in WebPage to choose between a pop-up and a tab. The view
 * finds its tabs and session id through window(), so those parts work only inside a BrowserWindow;
 * in a pop-up they do nothing or use an empty id.
 */
#include "web/webview.h"

#include <QWebEngineDownloadItem>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include "web/logging.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "local/dialogs.h"
#include "web/browser.h"
#include "web/browserwindow.h"
#include "web/tabwidget.h"
#include "web/webpage.h"
#include "web/webpopupwindow.h"

namespace {

const QIcon& cachedIcon(int which) {
    // Built on the first call and shared by all views. The order must match the enum below, whose
    // values are the indexes.
    static const QIcon icons[] = {
        QIcon(QStringLiteral(":/resource/images/browser/dialog-error.png")),
        QIcon(QStringLiteral(":/resource/images/browser/text-html.png")),
        QIcon(QStringLiteral(":/resource/images/browser/view-refresh.png")),
    };
    return icons[which];
}
enum { errorIcon, defaultIcon, loadingIcon };

QString terminationTitle(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
        case QWebEnginePage::NormalTerminationStatus:
            return QStringLiteral("Render process normal exit");
        case QWebEnginePage::AbnormalTerminationStatus:
            return QStringLiteral("Render process abnormal exit");
        case QWebEnginePage::CrashedTerminationStatus:
            return QStringLiteral("Render process crashed");
        case QWebEnginePage::KilledTerminationStatus:
            return QStringLiteral("Render process killed");
    }
    // Reached only for a status outside the cases above; the dialog then has an empty title.
    return QString();
}

}  // namespace

// Empty unless the link contains one of the markers; case matters. The name reaches to the end of
// the link, so it can be cut off and appended again encoded. With session "s1",
// "h/webOffice?ATTACHMENT_NAME=a b" becomes "h/webOffice?ATTACHMENT_NAME=a%20b&JSESSIONID1=s1".
QString documentViewerLogAddress(const QString& lastClickedLink, const QString& sessionId) {
    static const char* const viewerMarkers[] = {"/pdfPreview", "/webOffice", "document/SealIndex",
                                                "/workflow/work/workform?IE=1", "ie_open=yes"};
    bool viewer = false;
    for (const char* marker : viewerMarkers) {
        viewer = viewer || lastClickedLink.contains(QLatin1String(marker));
    }
    if (!viewer) {
        return QString();
    }
    QString address = lastClickedLink;
    const QLatin1String nameMarker("ATTACHMENT_NAME=");
    const int nameAt = address.indexOf(nameMarker);
    if (nameAt >= 0) {
        const QString name = address.mid(nameAt + nameMarker.size());
        if (!name.isEmpty()) {
            address.remove(name);
            address += QString::fromLatin1(name.toUtf8().toPercentEncoding());
        }
    }
    return address + QStringLiteral("&JSESSIONID1=") + sessionId;
}

WebView::WebView(QWidget* parent) : QWebEngineView(parent) {
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        // m_loadProgress is -1 after a failed load, below 100 while loading and 100 when done. It
        // is set before the signal because favIcon() reads it.
        m_loadProgress = 0;
        emit favIconChanged(favIcon());
        logDocumentViewerAddress();
    });
    connect(this, &QWebEngineView::loadProgress, this, [this](int progress) { m_loadProgress = progress; });
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loadBecameDownload = false; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool success) {
        // A load that failed because it turned into a download counts as done: success false with
        // the flag set gives 100, without it -1.
        m_loadProgress = success || m_loadBecameDownload ? 100 : -1;
        emit favIconChanged(favIcon());
    });
    connect(this, &QWebEngineView::iconChanged, this,
            [this](const QIcon&) { emit favIconChanged(favIcon()); });
    connect(this, &QWebEngineView::renderProcessTerminated, this, &WebView::handleRenderProcessTerminated);
}

void WebView::handleRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int code) {
    const QMessageBox::StandardButton answer = Dialogs::current().question(
        window(), terminationTitle(status),
        QStringLiteral("Render process exited with code: %1\nDo you want to reload the page ?").arg(code),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes) {
        // The zero timer starts the reload from the event loop, after the engine's termination
        // signal has been fully handled.
        QTimer::singleShot(0, this, [this] { reload(); });
    }
}

void WebView::logDocumentViewerAddress() {
    // A pop-up view has no browser window and so no session id.
    const auto* browserWindow = qobject_cast<const BrowserWindow*>(window());
    const QString sessionId = browserWindow ? browserWindow->sessionId() : QString();
    const QString address = documentViewerLogAddress(WebPage::lastClickedLink(), sessionId);
    if (!address.isEmpty()) {
        qCDebug(lcWeb).noquote() << "webOffice/PDF View:" << address;
    }
}

void WebView::setPage(WebPage* page) {
    // A link that turns out to be a download ends its load unfinished, but the page shown is as it was:
    // no error icon for it, whichever of the two the engine reports first.
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadItem* download) {
                // The profile can be shared by many pages and reports every download to each
                // connected view, so the ones of other pages are dropped here.
                if (download->page() != this->page()) {
                    return;
                }
                m_loadBecameDownload = true;
                // Covers the order in which loadFinished came first and had already set -1. If the
                // download is reported first, the flag alone makes loadFinished set 100.
                if (m_loadProgress < 0) {
                    m_loadProgress = 100;
                    emit favIconChanged(favIcon());
                }
                // A tab opened only for the download would stay blank: it goes, as browsers do.
                if (this->page()->history()->count() == 0) {
                    // Deferred so that the view is not closed in the middle of the engine's
                    // signal; closeBlankTab checks again when it runs.
                    QTimer::singleShot(0, this, &WebView::closeBlankTab);
                }
            });
    createWebActionTrigger(page, QWebEnginePage::Forward);
    createWebActionTrigger(page, QWebEnginePage::Back);
    createWebActionTrigger(page, QWebEnginePage::Reload);
    createWebActionTrigger(page, QWebEnginePage::Stop);
    QWebEngineView::setPage(page);
}

void WebView::closeBlankTab() {
    auto* browserWindow = qobject_cast<BrowserWindow*>(window());
    // The history may have grown since the timer was set, and then the tab is kept. A view outside
    // a BrowserWindow has no tab to close.
    if (!browserWindow || page()->history()->count() > 0) {
        return;
    }
    TabWidget* tabs = browserWindow->tabWidget();
    // Closing the only tab would leave an empty window, so the window itself goes.
    if (tabs->count() == 1) {
        browserWindow->close();
    } else {
        tabs->closeTab(tabs->indexOf(this));
    }
}

void WebView::createWebActionTrigger(QWebEnginePage* page, QWebEnginePage::WebAction webAction) {
    QAction* action = page->action(webAction);
    // QAction::changed also fires for changes of text or icon, so listeners may get the same
    // enabled state more than once.
    connect(action, &QAction::changed, this,
            [this, action, webAction] { emit webActionEnabledChanged(webAction, action->isEnabled()); });
}

bool WebView::isWebActionEnabled(QWebEnginePage::WebAction webAction) const {
    return page()->action(webAction)->isEnabled();
}

// The page's own icon wins whatever the load state. Without one, -1 gives the error icon, 100 the
// default icon and 0 to 99 the loading icon.
QIcon WebView::favIcon() const {
    const QIcon own = icon();
    if (!own.isNull()) {
        return own;
    }
    if (m_loadProgress < 0) {
        return cachedIcon(errorIcon);
    }
    if (m_loadProgress > 99) {
        return cachedIcon(defaultIcon);
    }
    return cachedIcon(loadingIcon);
}

// The engine loads the new page into the view returned here; nullptr refuses the window. Tab and
// dialog requests share a branch, where the stored link decides: "/popwindow?id=1" opens a pop-up,
// "/popwindow_ie?id=1" a tab.
QWebEngineView* WebView::createWindow(QWebEnginePage::WebWindowType type) {
    auto* mainWindow = qobject_cast<BrowserWindow*>(window());
    if (!mainWindow) {
        return nullptr;
    }
    const QString link = WebPage::lastClickedLink();
    qCDebug(lcWeb).noquote() << "mLastClickedLink:" << link;
    qCDebug(lcWeb).noquote() << "Type:" << type;
    switch (type) {
        case QWebEnginePage::WebBrowserTab:
        case QWebEnginePage::WebDialog:
            if (link.contains(QLatin1String("/popwindow")) &&
                !link.contains(QLatin1String("/popwindow_ie"))) {
                qCDebug(lcWeb).noquote() << "pop window:" << link;
                auto* popup = new WebPopupWindow(page()->profile());
                // A pop-up has no tab bar to pass the request on, so it is sent out through the
                // view that opened it.
                connect(popup->view(), &WebView::devToolsRequested, this, &WebView::devToolsRequested);
                // Each side is limited on its own: on a screen with 1024 x 560 available, 800 x
                // 600 becomes 800 x 560.
                popup->resize(popup->screen() ? QSize(800, 600).boundedTo(popup->screen()->availableSize())
                                              : QSize(800, 600));
                popup->show();
                // The link is used up; left in place, it would turn the next tab request into a
                // pop-up as well.
                WebPage::setLastClickedLink(QString());
                return popup->view();
            }
            qCDebug(lcWeb).noquote() << "createTab2";
            return mainWindow->tabWidget()->createTab();
        case QWebEnginePage::WebBrowserWindow:
            if (Browser* browser = mainWindow->browser()) {
                return browser->createWindow(false)->currentTab();
            }
            return nullptr;
        case QWebEnginePage::WebBrowserBackgroundTab:
            return mainWindow->tabWidget()->createBackgroundTab();
    }
    return nullptr;
}

void WebView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = page()->createStandardContextMenu();
    // popup() below returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QAction*> actions = menu->actions();
    QAction* inspect = page()->action(QWebEnginePage::InspectElement);
    // When the standard menu already has the inspect entry, it is only renamed. Otherwise an entry
    // is added that asks for developer tools through a signal, since no inspector is open for this
    // page yet.
    if (actions.contains(inspect)) {
        inspect->setText(QStringLiteral("检查元素"));
    } else {
        if (!actions.contains(page()->action(QWebEnginePage::ViewSource))) {
            menu->addSeparator();
        }
        QAction* devTools = menu->addAction(QStringLiteral("在新窗口打开开发工具"));
        connect(devTools, &QAction::triggered, this, [this] { emit devToolsRequested(page()); });
    }
    menu->popup(event->globalPos());
}
