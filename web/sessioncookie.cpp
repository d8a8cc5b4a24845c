/*
 * Builds the session cookie and hands a renewed or ended session to the shared profile and to the
 * open browser windows.
 */
#include "web/sessioncookie.h"

#include <QApplication>
#include <QDateTime>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWidget>

#include "web/browserwindow.h"
#include "webservices/oarequest.h"

namespace sessioncookie {

QNetworkCookie forServer(const QString& sessionId) {
    QNetworkCookie cookie(QByteArrayLiteral("JSESSIONID1"), oarequest::sessionCookieValue(sessionId));
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    return cookie;
}

void apply(const QUrl& oaBase, const QString& sessionId) {
    // Without a host there is no origin to set the cookie for, and the windows keep their ids too.
    if (oaBase.host().isEmpty()) {
        return;
    }
    QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
    // The cookie names no domain, so this origin (scheme, host and port) decides which server it
    // belongs to.
    const QUrl origin = oaBase.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    QNetworkCookie cookie = forServer(sessionId);
    if (sessionId.isEmpty()) {
        // Set as already expired, which removes it: the store's own delete did not find it again.
        cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    }
    store->setCookie(cookie, origin);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* browserWindow = qobject_cast<BrowserWindow*>(window);
        // Windows with an empty id were opened without a session and stay that way.
        if (browserWindow && !browserWindow->sessionId().isEmpty()) {
            browserWindow->setSessionId(sessionId);
        }
    }
}

}  // namespace sessioncookie
