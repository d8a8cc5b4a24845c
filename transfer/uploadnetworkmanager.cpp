/*
 * Chooses for each request between a DirectPostReply and the base class's way. The direct way is
 * taken only for a post that DirectPostReply accepts, while the manager itself has no proxy, proxy
 * factory or redirect policy set.
 */
#include "transfer/uploadnetworkmanager.h"

#include <QNetworkProxy>

#include "transfer/directpostreply.h"

QNetworkReply* UploadNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                   QIODevice* outgoingData) {
    const bool ownSettings = proxy().type() == QNetworkProxy::DefaultProxy && !proxyFactory() &&
                             redirectPolicy() == QNetworkRequest::ManualRedirectPolicy;
    if (op == PostOperation && ownSettings && DirectPostReply::handles(request, outgoingData)) {
        // The manager's idle limit holds on the direct way too.
        QNetworkRequest limited(request);
        // A timeout set on the request itself is kept; 0 means none was set.
        if (limited.transferTimeout() == 0) {
            limited.setTransferTimeout(transferTimeout());
        }
        return new DirectPostReply(limited, outgoingData, this);
    }
    return OaNetworkManager::createRequest(op, request, outgoingData);
}
