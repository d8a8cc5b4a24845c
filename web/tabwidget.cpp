/*
 * Manages the tabs of a browser window and presents them to it as if there were one page. Signals
 * of each view update that view's own tab, but are passed on only while it is the current one.
 * When the current tab changes, handleCurrentChanged() sends the new view's whole state, which
 * makes up for what was held back. New tabs go through createBackgroundTab(), which connects them,
 * and closing the last one opens an empty one in its place.
 */
#include "web/tabwidget.h"
#include "web/logging.h"

#include <QDebug>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QWebEngineProfile>

#include "web/twebengineurlrequestinterceptor.h"
#include "web/webpage.h"
#include "web/webview.h"

namespace {

const char* const tabStyleSheet =
    "QTabBar::tab{width:200px;height:30px;background-color: #9FB6CD;font-family:Microsoft "
    "YaHei;font-size:9pt;"
    "border-style: outset; border-width:1; border-color:#C6D9F4} QTabBar::tab:selected{background-color: "
    "#C6D9F4} QTabBar::tab:hover{background-color: #B8CFF1}";

}  // namespace

TabWidget::TabWidget(QWebEngineProfile* profile, QWidget* parent) : QTabWidget(parent), m_profile(profile) {
    qCDebug(lcWeb).noquote() << "TabWidget 1:";
    QTabBar* bar = tabBar();
    bar->setTabsClosable(true);
    bar->setSelectionBehaviorOnRemove(QTabBar::SelectPreviousTab);
    bar->setMovable(true);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QTabBar::customContextMenuRequested, this, &TabWidget::handleContextMenuRequested);
    connect(bar, &QTabBar::tabCloseRequested, this, &TabWidget::closeTab);
    // Index -1 is the empty part of the bar; a double click on a tab does nothing here.
    connect(bar, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index == -1) {
            createTab();
        }
    });
    connect(this, &QTabWidget::currentChanged, this, &TabWidget::handleCurrentChanged);

    setDocumentMode(true);
    setElideMode(Qt::ElideRight);

    // Interception runs on this thread, so the replaced interceptor can go as soon as the new one is in.
    static QPointer<TWebEngineUrlRequestInterceptor> installed;
    QWebEngineProfile* defaultProfile = QWebEngineProfile::defaultProfile();
    // The interceptor is shared by all tab widgets through the default profile, whichever profile
    // this one was given. The old one is remembered, the new one installed, and only then the old
    // one deleted, so the profile never holds a dangling pointer. The QPointer is null the first
    // time, and deleting null does nothing.
    QPointer<TWebEngineUrlRequestInterceptor> replaced = installed;
    installed = new TWebEngineUrlRequestInterceptor(defaultProfile);
    defaultProfile->setUrlRequestInterceptor(installed);
    delete replaced;
    qCDebug(lcWeb).noquote() << "TabWidget 2:";
}

void TabWidget::handleCurrentChanged(int index) {
    // With no tab left the listeners get a blank state: no title, address or history, nothing to
    // stop, and reload enabled.
    if (index == -1) {
        emit titleChanged(QString());
        emit loadProgress(0);
        emit urlChanged(QUrl());
        emit favIconChanged(QIcon());
        emit webActionEnabledChanged(QWebEnginePage::Back, false);
        emit webActionEnabledChanged(QWebEnginePage::Forward, false);
        emit webActionEnabledChanged(QWebEnginePage::Stop, false);
        emit webActionEnabledChanged(QWebEnginePage::Reload, true);
        return;
    }
    WebView* view = webView(index);
    // A tab without an address does not take the focus.
    if (!view->url().isEmpty()) {
        view->setFocus();
    }
    // Sent in full because the view's own signals were not passed on while it was in the
    // background.
    emit titleChanged(view->title());
    emit loadProgress(view->loadProgress());
    emit urlChanged(view->url());
    emit favIconChanged(view->favIcon());
    emit webActionEnabledChanged(QWebEnginePage::Back, view->isWebActionEnabled(QWebEnginePage::Back));
    emit webActionEnabledChanged(QWebEnginePage::Forward, view->isWebActionEnabled(QWebEnginePage::Forward));
    emit webActionEnabledChanged(QWebEnginePage::Stop, view->isWebActionEnabled(QWebEnginePage::Stop));
    emit webActionEnabledChanged(QWebEnginePage::Reload, view->isWebActionEnabled(QWebEnginePage::Reload));
}

// popup() returns at once, so the menu lives on the heap and deletes itself when it closes. The
// entries capture the index of the tab under the pointer; over the empty part of the bar only the
// entries for a new tab and for reloading all are offered.
void TabWidget::handleContextMenuRequested(const QPoint& pos) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("新建标签页"), this, &TabWidget::createTab, QKeySequence::AddTab);
    const int index = tabBar()->tabAt(pos);
    if (index != -1) {
        menu->addAction(QStringLiteral("克隆标签页"), this, [this, index] { cloneTab(index); });
        menu->addSeparator();
        menu->addAction(
            QStringLiteral("关闭本标签页"), this, [this, index] { closeTab(index); }, QKeySequence::Close);
        menu->addAction(QStringLiteral("关闭其它标签页"), this, [this, index] { closeOtherTabs(index); });
        menu->addSeparator();
        menu->addAction(
            QStringLiteral("刷新本标签页"), this, [this, index] { reloadTab(index); }, QKeySequence::Refresh);
    } else {
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("刷新所有标签页"), this, &TabWidget::reloadAllTabs);
    menu->popup(QCursor::pos());
}

WebView* TabWidget::currentWebView() const {
    return webView(currentIndex());
}

// Null for an index outside the tabs, -1 included, because widget() returns null there and the
// cast passes it on.
WebView* TabWidget::webView(int index) const {
    return qobject_cast<WebView*>(widget(index));
}

// The view must already have its final page, since some connections are to the page itself. The
// handlers look the index up at each signal instead of keeping it, because tabs can be moved and
// closed.
void TabWidget::setupView(WebView* webView) {
    QWebEnginePage* webPage = webView->page();

    connect(webView, &QWebEngineView::titleChanged, this, [this, webView](const QString& title) {
        const int index = indexOf(webView);
        // The view is in no tab before addTab() and again between removeTab() and its deletion;
        // its signals then have no tab to label.
        if (index != -1) {
            setTabText(index, title);
            setTabToolTip(index, title);
        }
        if (currentIndex() == index) {
            emit titleChanged(title);
        }
    });
    connect(webView, &QWebEngineView::urlChanged, this, [this, webView](const QUrl& url) {
        const int index = indexOf(webView);
        if (index != -1) {
            tabBar()->setTabData(index, url);
        }
        if (currentIndex() == index) {
            emit urlChanged(url);
        }
    });
    connect(webView, &QWebEngineView::loadProgress, this, [this, webView](int progress) {
        if (currentIndex() == indexOf(webView)) {
            emit loadProgress(progress);
        }
    });
    connect(webPage, &QWebEnginePage::linkHovered, this, [this, webView](const QString& url) {
        if (currentIndex() == indexOf(webView)) {
            emit linkHovered(url);
        }
    });
    connect(webView, &WebView::favIconChanged, this, [this, webView](const QIcon& icon) {
        const int index = indexOf(webView);
        if (index != -1) {
            setTabIcon(index, icon);
        }
        if (currentIndex() == index) {
            emit favIconChanged(icon);
        }
    });
    connect(webView, &WebView::webActionEnabledChanged, this,
            [this, webView](QWebEnginePage::WebAction action, bool enabled) {
                if (currentIndex() == indexOf(webView)) {
                    emit webActionEnabledChanged(action, enabled);
                }
            });
    connect(webPage, &QWebEnginePage::windowCloseRequested, this, [this, webView] {
        const int index = indexOf(webView);
        if (index >= 0) {
            closeTab(index);
        }
    });
    // Passed on from background tabs as well, unlike the signals above.
    connect(webView, &WebView::devToolsRequested, this, &TabWidget::devToolsRequested);
}

WebView* TabWidget::createTab() {
    WebView* webView = createBackgroundTab();
    qCDebug(lcWeb).noquote() << "setCurrentWidget";
    // Making the tab current runs handleCurrentChanged(), so the window shows the new tab's state.
    setCurrentWidget(webView);
    qCDebug(lcWeb).noquote() << "createTab ok:";
    return webView;
}

WebView* TabWidget::createBackgroundTab() {
    auto* webView = new WebView;
    auto* webPage = new WebPage(m_profile, webView);
    // The page goes in before setupView(), which connects to whatever page() returns.
    webView->setPage(webPage);
    setupView(webView);
    const int index = addTab(webView, QStringLiteral("新标签页"));
    setStyleSheet(QString::fromLatin1(tabStyleSheet));
    setTabIcon(index, webView->favIcon());
    // A background tab is not laid out by the tab widget until it is shown, so it takes the
    // current tab's size and its page starts with the right width.
    if (currentWidget()) {
        webView->resize(currentWidget()->size());
    }
    webView->show();
    qCDebug(lcWeb).noquote() << "createBackgroundTab OK:";
    return webView;
}

void TabWidget::reloadAllTabs() {
    for (int i = 0; i < count(); ++i) {
        // Not checked for null: it relies on every tab holding a WebView, as createBackgroundTab()
        // ensures.
        webView(i)->reload();
    }
}

void TabWidget::closeOtherTabs(int index) {
    // From the end down, so a removal never shifts a tab still to be closed: for index 2 of 5 it
    // closes 4 and 3, then 1 and 0. The kept tab also means closeTab() never sees an empty bar
    // here.
    for (int i = count() - 1; i > index; --i) {
        closeTab(i);
    }
    for (int i = index - 1; i >= 0; --i) {
        closeTab(i);
    }
}

void TabWidget::closeTab(int index) {
    WebView* view = webView(index);
    if (!view) {
        return;
    }
    // Read before the removal, which hides the view and takes its focus away. Only if the closed
    // tab had the focus does the next one get it.
    const bool hasFocus = view->hasFocus();
    removeTab(index);
    if (hasFocus && count() > 0) {
        currentWebView()->setFocus();
    }
    // Keeps at least one tab open.
    if (count() == 0) {
        createTab();
    }
    // removeTab() does not delete the view. The deletion is deferred because this may run inside a
    // signal of the view's own page, such as windowCloseRequested.
    view->deleteLater();
}

// Copies only the address: the clone loads it anew and starts without the original's history.
void TabWidget::cloneTab(int index) {
    if (WebView* view = webView(index)) {
        WebView* tab = createTab();
        tab->setUrl(view->url());
    }
}

void TabWidget::setUrl(const QUrl& url) {
    if (WebView* view = currentWebView()) {
        view->setUrl(url);
        view->setFocus();
    }
}

void TabWidget::triggerWebPageAction(QWebEnginePage::WebAction action) {
    if (WebView* webView = currentWebView()) {
        webView->triggerPageAction(action);
        // Gives the keyboard back to the page after a click on a tool bar button.
        webView->setFocus();
    }
}

void TabWidget::reloadTab(int index) {
    if (WebView* view = webView(index)) {
        view->reload();
    }
}
