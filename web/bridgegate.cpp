/*
 * Stands between a web page and the bridge object and forwards a command only if the page's
 * current address has the trusted origin. The address is checked at every call, not once, because
 * the page can navigate while the window stays open.
 */
#include "web/bridgegate.h"
#include "web/logging.h"

#include <QDebug>
#include <QWebEnginePage>

#include "web/interface.h"

namespace {

int effectivePort(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

}  // namespace

BridgeGate::BridgeGate(Interface* bridge, QWebEnginePage* page, const QUrl& trusted, QObject* parent)
    : QObject(parent), m_bridge(bridge), m_page(page), m_trusted(trusted) {}

bool BridgeGate::sameOrigin(const QUrl& one, const QUrl& other) {
    return one.isValid() && other.isValid() && one.scheme() == other.scheme() && one.host() == other.host() &&
           effectivePort(one) == effectivePort(other);
}

void BridgeGate::zelk_sms(QString msg1, QString msg2, QString msg3) {
    // A page that is already destroyed gives an empty URL, which is invalid and so never matches.
    const QUrl from = m_page ? m_page->url() : QUrl();
    if (!sameOrigin(from, m_trusted)) {
        // Scheme, host and port only: the address itself may carry the session id.
        qCDebug(lcWeb).noquote() << "zelk_sms ignored, page not from the OA server:"
                                 << from.adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                                                  QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                        .toString();
        return;
    }
    m_bridge->zelk_sms(msg1, msg2, msg3);
}
