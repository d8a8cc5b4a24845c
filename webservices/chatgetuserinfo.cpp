/*
 * Sends two kinds of GET request through one shared request object and emits the text of each
 * reply together with that object's current tag.
 */
#include "webservices/chatgetuserinfo.h"

#include <QNetworkReply>

#include "local/processwide.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"

ChatGetUserInfo* ChatGetUserInfo::m_instance = nullptr;

ChatGetUserInfo::ChatGetUserInfo(QObject* parent)
    : QObject(parent), m_requests(this, [this](QNetworkReply* reply) { replyFinished(reply); }) {}

ChatGetUserInfo* ChatGetUserInfo::getInstance() {
    return createOnce(m_instance, [] { return new ChatGetUserInfo(); });
}

void ChatGetUserInfo::getUserInfo(QString cookie, QString strSeverAddress, int flag) {
    m_requests.get(strSeverAddress, cookie, flag);
}

void ChatGetUserInfo::sendSignatureToServer(QString cookie, QString strSeverAddress, int flag) {
    // Unlike getUserInfo, the first parameter goes in as the URL; reordering these to match their
    // names would send the session id as the address.
    m_requests.get(cookie, strSeverAddress, flag);
}

void ChatGetUserInfo::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    // The tag is read on arrival: calls with flags 1 and 2 before the first reply make both
    // replies report 2.
    emit sigReplyMessage(oarequest::replyText(replylimit::readBody(reply)), m_requests.tag());
}
