/*
 * Steps into the creation of each request, so that get and post alike return a reply already under
 * watch.
 */
#include "webservices/oanetworkmanager.h"

#include "webservices/replylimit.h"

int OaNetworkManager::replyDeadlineMs() const {
    return replylimit::maxReplyMs();
}

QNetworkReply* OaNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                               QIODevice* outgoingData) {
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    // The deadline comes from a virtual call, so a subclass changes it without overriding this
    // method.
    replylimit::watch(reply, replyDeadlineMs());
    return reply;
}
