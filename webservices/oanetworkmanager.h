#pragma once

#include <QNetworkAccessManager>

// The access manager of the OA web-service clients: every reply is bounded by replylimit, in size and, unless
// a subclass says otherwise, in time.
class OaNetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    // How long a reply may take in all; 0 for no limit.
    virtual int replyDeadlineMs() const;
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};
