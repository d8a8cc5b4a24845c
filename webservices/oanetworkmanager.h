#pragma once

#include <QNetworkAccessManager>

// The access manager of the OA web-service clients: every reply is bounded by replylimit.
class OaNetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};
