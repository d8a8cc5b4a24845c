/*
 * Links the front end to OA web windows and to plain GET requests. What a window calls back with
 * is passed on as signals and also stored in TransData, while replies to _slot_request come back
 * through replyFinished. Both routes emit sigReplyMessage, so a listener hears window data and
 * network replies alike. The window-closed flag lives in LoginServer, so it is shared by the whole
 * process: _slot_close sets it and _slot_setStat clears it.
 */
#include "web/webrunplatform.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include "im/loginserver.h"
#include "web/sessioncookie.h"
#include "web/sigwebengnie.h"
#include "web/webwindowsquit.h"
#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"
#include "webservices/transdata.h"

WebRunPlatform::WebRunPlatform(QObject* parent) : QObject(parent), m_pManager(new OaNetworkManager(this)) {
    connect(m_pManager, &QNetworkAccessManager::finished, this, &WebRunPlatform::replyFinished);
}

void WebRunPlatform::_vNewWindows(QString url, QString title1, bool maxshow, QString urlHead) {
    // Created without a parent and not kept here; the two connections are this object's only tie
    // to it.
    auto* window = new sigWebEngnie(url, title1, maxshow, urlHead);
    connect(window, &sigWebEngnie::_sig_callBackWindow, this, &WebRunPlatform::_slot_webgetData);
    connect(window, &sigWebEngnie::_sig_closeWindow, this, &WebRunPlatform::_slot_close);
}

void WebRunPlatform::closeAllWindows() {
    closeWebWindows();
}

void WebRunPlatform::setSessionCookie(QString strOaBase, QString strJessionId) {
    sessioncookie::apply(QUrl(strOaBase, QUrl::TolerantMode), strJessionId);
}

void WebRunPlatform::_slot_request(QString url, QString cookie) {
    m_strCookie = cookie;
    // Returns at once; the answer arrives later in replyFinished, for failed requests too.
    m_pManager->get(oarequest::withSessionCookie(url, cookie));
}

void WebRunPlatform::_slot_webgetData(QString a, QString b, QString c) {
    emit _sig_webgetDatal(a, b, c);
    emit sigReplyMessage(a);
    TransData::getInstance()->setData(a, b, c);
}

void WebRunPlatform::_slot_close() {
    // Set first, so a front end that reacts to the signal reads the flag already set.
    LoginServer::getInstance()->setWindowClosed(true);
    emit _sig_close();
}

bool WebRunPlatform::_slot_returnStat() {
    return LoginServer::getInstance()->windowClosed();
}

void WebRunPlatform::_slot_setStat(bool) {
    LoginServer::getInstance()->setWindowClosed(false);
}

void WebRunPlatform::_slot_setRoomid(QString roomId) {
    m_strRoomId = roomId;
}

void WebRunPlatform::replyFinished(QNetworkReply* reply) {
    const QByteArray body = replylimit::readBody(reply);
    // The network manager leaves its replies to the receiver. Deletion is deferred because the
    // reply may still be in use while this slot runs.
    reply->deleteLater();
    emit sigReplyMessage(oarequest::replyText(body));
}
