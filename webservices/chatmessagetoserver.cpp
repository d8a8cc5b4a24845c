/*
 * Posts a fixed form with the session cookie, hands the reply text to listeners and then logs any
 * problem found in the reply. The signal goes out for every reply, whatever the check says, so the
 * log is the one place where a problem is named.
 */
#include "webservices/chatmessagetoserver.h"
#include "webservices/logging.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "local/processwide.h"
#include "webservices/messagepostbody.h"
#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"
#include "webservices/replyrules.h"

ChatMessageToServer* ChatMessageToServer::m_instance = nullptr;

ChatMessageToServer::ChatMessageToServer(QObject* parent)
    : QObject(parent), m_pManager(new OaNetworkManager(this)) {
    connect(m_pManager, &QNetworkAccessManager::finished, this, &ChatMessageToServer::replyFinished);
}

ChatMessageToServer* ChatMessageToServer::getInstance() {
    return createOnce(m_instance, [] { return new ChatMessageToServer(); });
}

void ChatMessageToServer::sendMsgServer(QString cookie, QString strSeverAddress) {
    const QByteArray body = messagepost::body();
    QNetworkRequest request = oarequest::withSessionCookie(strSeverAddress, cookie);
    // This header and the body must name the same boundary, or the server cannot split the form;
    // both take it from messagepost.
    request.setRawHeader("Content-Type", messagepost::contentType());
    // Measured on the very array that is posted, so the length follows any change to the form.
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    m_pManager->post(request, body);
}

void ChatMessageToServer::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    // Reading uses up the reply's data, so the bytes are kept for both the signal and the check.
    const QByteArray body = replylimit::readBody(reply);
    emit sigReplyMessage(oarequest::replyText(body));
    const QString problem = replyrules::messagePostProblem(body);
    if (!problem.isEmpty()) {
        qCDebug(lcOa).noquote() << problem;
    }
}
