#include "webservices/oanetworkmanager.h"

#include "webservices/replylimit.h"

QNetworkReply* OaNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                               QIODevice* outgoingData) {
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    replylimit::watch(reply);
    return reply;
}
