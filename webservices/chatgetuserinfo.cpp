#include "webservices/chatgetuserinfo.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "local/processwide.h"
#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"

ChatGetUserInfo* ChatGetUserInfo::m_instance = nullptr;

ChatGetUserInfo::ChatGetUserInfo(QObject* parent) : QObject(parent), m_pManager(new OaNetworkManager(this)) {
    connect(m_pManager, &QNetworkAccessManager::finished, this, &ChatGetUserInfo::replyFinished);
}

ChatGetUserInfo* ChatGetUserInfo::getInstance() {
    return createOnce(m_instance, [] { return new ChatGetUserInfo(); });
}

void ChatGetUserInfo::getUserInfo(QString cookie, QString strSeverAddress, int flag) {
    this->flag = flag;
    m_pManager->get(oarequest::withSessionCookie(strSeverAddress, cookie));
}

void ChatGetUserInfo::sendSignatureToServer(QString cookie, QString strSeverAddress, int flag) {
    this->flag = flag;
    m_pManager->get(oarequest::withSessionCookie(cookie, strSeverAddress));
}

void ChatGetUserInfo::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    emit sigReplyMessage(oarequest::replyText(replylimit::readBody(reply)), flag);
}
