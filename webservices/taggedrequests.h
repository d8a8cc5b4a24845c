#pragma once

#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// What the OA services share whose replies carry the caller's tag: one access manager (a child of the
// service) for every request, the session cookie on each, and only the tag of the most recent call, which
// every reply reports whichever request it answers.
class TaggedRequests {
public:
    // Each finished reply goes to onReply on the service's thread.
    TaggedRequests(QObject* service, std::function<void(QNetworkReply*)> onReply);

    // GET on strUrl (tolerant parsing) with strJessionId as the cookie "JSESSIONID1"; tag is kept.
    void get(const QString& strUrl, const QString& strJessionId, int tag);
    int tag() const { return m_tag; }

private:
    QNetworkAccessManager* m_pManager;
    int m_tag = 0;  // of the most recent call
};
