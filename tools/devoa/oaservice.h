#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include "tools/devoa/accounts.h"
#include "tools/devoa/httpserver.h"
#include "tools/devoa/scaleorganisation.h"

namespace devoa {

struct ServiceConfig {
    QString dataFolder;  // uploads are kept below it, in "files/"
    AccountBook accounts;
    int imPort = 0;          // handed to the client with the login reply
    QString imPassword;      // the IM accounts' password, handed to the client with the login reply
    QString xmppDomain;      // informational, in the login reply
    QString conferenceHost;  // informational, in the login reply
    QString newestVersion = QStringLiteral("2020.01.15.1");
};

// The OA services the client uses, on in-memory state (sessions, messages, rooms, signatures) and uploaded
// files in the data folder. The contract is in docs/dev-oa-server.md.
class OaService {
public:
    explicit OaService(ServiceConfig config);

    void setBaseUrl(const QString& baseUrl) { m_baseUrl = baseUrl; }
    // Adds generated users (no password: they cannot log in) and archives conversations of the first
    // account with them; the same numbers give the same data. Call before serving.
    void addScaleOrganisation(const ScaleOrganisation& scale);
    HttpResponse handle(const HttpRequest& request);

private:
    struct Message {
        QString from;
        QString to;  // a user id, or a room address for group messages
        bool group = false;
        QString type;
        QString dataHex;
        QString uuid;
        QString sendTime;
        QString groupName;
    };
    struct Room {
        QString name;
        QSet<QString> members;
    };
    struct Upload {
        QString name;
        QString path;
    };
    // Messages a user saw in an open conversation, by uuid, also before they were archived.
    struct ReadMarks {
        QSet<QString> uuids;
        QList<QString> order;  // oldest first, to drop the oldest beyond the limit
    };

    static QString sessionId(const HttpRequest& request);
    QString sessionUser(const HttpRequest& request) const;
    QString conversationOf(const Message& message, const QString& uid) const;
    bool visibleTo(const Message& message, const QString& uid) const;
    void archive(const Message& message);
    QJsonObject publicUser(const Account& account) const;

    HttpResponse login(const HttpRequest& request);
    HttpResponse logout(const HttpRequest& request);
    HttpResponse users();
    HttpResponse userInfo(const HttpRequest& request);
    HttpResponse signature(const HttpRequest& request, const QString& uid);
    HttpResponse postMessage(const HttpRequest& request, const QString& uid);
    HttpResponse messages(const HttpRequest& request, const QString& uid);
    HttpResponse markRead(const HttpRequest& request, const QString& uid);
    HttpResponse conversations(const QString& uid);
    HttpResponse upload(const HttpRequest& request);
    HttpResponse download(const HttpRequest& request);
    HttpResponse version();
    HttpResponse groupPage(const HttpRequest& request, const QString& uid);
    HttpResponse page(const HttpRequest& request, const QString& uid);

    ServiceConfig m_config;
    QString m_baseUrl;
    QHash<QString, QString> m_sessions;  // session id -> user id
    QList<Message> m_messages;
    QHash<QString, int> m_archivedAt;                // uuid -> index of its last copy in m_messages
    QHash<QString, QHash<QString, int>> m_readUpTo;  // user id -> conversation -> messages seen
    QHash<QString, ReadMarks> m_readMarks;           // user id -> messages seen one by one
    QHash<QString, Room> m_rooms;
    QHash<QString, Upload> m_uploads;  // file id -> stored file
};

}  // namespace devoa
