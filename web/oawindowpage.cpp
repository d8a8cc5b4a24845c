#include "web/oawindowpage.h"

#include <QWebEngineSettings>

#include "web/bridgegate.h"

OaWindowPage::OaWindowPage(QObject* parent) : QWebEnginePage(parent) {
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
}

bool OaWindowPage::keepsClipboard(const QUrl& url, const QUrl& trusted, bool isMainFrame) {
    if (!isMainFrame && url.scheme() == QLatin1String("about")) {
        return true;  // an empty frame belongs to the page that made it
    }
    return BridgeGate::sameOrigin(url, trusted);
}

bool OaWindowPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The settings are the page's, not a frame's: a page load decides afresh, a foreign frame can only
    // take the access away. Decided before the navigation commits, so the new document never sees it.
    const bool keep = keepsClipboard(url, m_trusted, isMainFrame);
    if (isMainFrame || !keep) {
        settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, keep);
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
