/*
 * Sends the logout request and emits the reply text with the current tag, but only when the body
 * passes the confirmation check. An unconfirmed reply ends without a signal, so a caller cannot
 * count on hearing back.
 */
#include "webservices/logoutwebserver.h"
#include "webservices/logging.h"

#include <QDebug>
#include <QNetworkReply>

#include "local/processwide.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"
#include "webservices/replyrules.h"

LogoutWebServer* LogoutWebServer::m_instance = nullptr;

LogoutWebServer::LogoutWebServer(QObject* parent)
    : QObject(parent), m_requests(this, [this](QNetworkReply* reply) { replyFinished(reply); }) {}

LogoutWebServer* LogoutWebServer::getInstance() {
    return createOnce(m_instance, [] { return new LogoutWebServer(); });
}

void LogoutWebServer::logoutServer(QString strSever, QString strJessionId, int bFlag) {
    // Only the flag's value is written; the session id itself stays out of the log.
    qCDebug(lcOa).noquote() << "logoutServer bFlag: strJessionId:" << bFlag;
    m_requests.get(strSever, strJessionId, bFlag);
}

void LogoutWebServer::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    const QByteArray body = replylimit::readBody(reply);
    if (replyrules::logoutConfirmed(body)) {
        // The tag is the one current on arrival: a logout with flag 1 followed by one with flag 2
        // is confirmed as 2.
        emit sigReplyMessage(oarequest::replyText(body), m_requests.tag());
    }
}
