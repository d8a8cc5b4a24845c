#include "webservices/chatmessagefromserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "webservices/oarequest.h"

ChatMessageFromServer* ChatMessageFromServer::m_instance = nullptr;

ChatMessageFromServer::ChatMessageFromServer(QObject* parent)
    : QObject(parent), m_pManager(new QNetworkAccessManager(this)) {
    connect(m_pManager, &QNetworkAccessManager::finished, this, &ChatMessageFromServer::replyFinished);
}

ChatMessageFromServer* ChatMessageFromServer::getInstance() {
    if (!m_instance) {
        m_instance = new ChatMessageFromServer();
    }
    return m_instance;
}

void ChatMessageFromServer::getMsgServer(QString cookie, QString strSeverAddress) {
    m_pManager->get(oarequest::withSessionCookie(strSeverAddress, cookie));
}

QString ChatMessageFromServer::strHexToText(QString strText) {
    QByteArray digits = strText.toLatin1();
    const int nul = digits.indexOf('\0');
    if (nul >= 0) {
        digits.truncate(nul);
    }
    return oarequest::replyText(QByteArray::fromHex(digits));
}

void ChatMessageFromServer::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    emit sigReplyMessage(oarequest::replyText(reply->readAll()));
}
