#include "webservices/logoutwebserver.h"
#include "webservices/logging.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "local/processwide.h"
#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"
#include "webservices/replyrules.h"

LogoutWebServer* LogoutWebServer::m_instance = nullptr;

LogoutWebServer::LogoutWebServer(QObject* parent) : QObject(parent), m_pManager(new OaNetworkManager(this)) {
    connect(m_pManager, &QNetworkAccessManager::finished, this, &LogoutWebServer::replyFinished);
}

LogoutWebServer* LogoutWebServer::getInstance() {
    return createOnce(m_instance, [] { return new LogoutWebServer(); });
}

void LogoutWebServer::logoutServer(QString strSever, QString strJessionId, int bFlag) {
    this->bFlag = bFlag;
    qCDebug(lcOa).noquote() << "logoutServer bFlag: strJessionId:" << bFlag;
    m_pManager->get(oarequest::withSessionCookie(strSever, strJessionId));
}

void LogoutWebServer::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    const QByteArray body = replylimit::readBody(reply);
    if (replyrules::logoutConfirmed(body)) {
        emit sigReplyMessage(oarequest::replyText(body), bFlag);
    }
}
