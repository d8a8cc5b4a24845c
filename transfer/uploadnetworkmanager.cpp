#include "transfer/uploadnetworkmanager.h"

#include <QNetworkProxy>

#include "transfer/directpostreply.h"

QNetworkReply* UploadNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                   QIODevice* outgoingData) {
    const bool ownSettings = proxy().type() == QNetworkProxy::DefaultProxy && !proxyFactory() &&
                             redirectPolicy() == QNetworkRequest::ManualRedirectPolicy;
    if (op == PostOperation && ownSettings && DirectPostReply::handles(request, outgoingData)) {
        return new DirectPostReply(request, outgoingData, this);
    }
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}
