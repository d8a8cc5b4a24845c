/*
 * Sends GET requests through one manager whose finished signal leads to a single handler; the
 * service is the connection's context, so no reply reaches the handler once the service is
 * destroyed.
 */
#include "webservices/taggedrequests.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>

#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"

TaggedRequests::TaggedRequests(QObject* service, std::function<void(QNetworkReply*)> onReply)
    : m_pManager(new OaNetworkManager(service)) {
    QObject::connect(m_pManager, &QNetworkAccessManager::finished, service, std::move(onReply));
}

void TaggedRequests::get(const QString& strUrl, const QString& strJessionId, int tag) {
    m_tag = tag;
    m_pManager->get(oarequest::withSessionCookie(strUrl, strJessionId));
}
