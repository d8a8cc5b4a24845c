#pragma once

#include "webservices/oanetworkmanager.h"

// An access manager that sends posts of a file-backed body on a connection of their own (DirectPostReply),
// so large uploads run at the speed of the link. Other requests, and posts the direct way does not cover
// (proxies, redirect following), take the framework's usual way. Replies are bounded either way.
class UploadNetworkManager : public OaNetworkManager {
    Q_OBJECT
public:
    using OaNetworkManager::OaNetworkManager;

protected:
    // An upload may take as long as the file needs; the manager's idle limit bounds it instead.
    int replyDeadlineMs() const override { return 0; }
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};
