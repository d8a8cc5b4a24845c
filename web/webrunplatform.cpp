#include "web/webrunplatform.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "im/loginserver.h"
#include "web/sigwebengnie.h"
#include "webservices/transdata.h"

WebRunPlatform::WebRunPlatform(QObject* parent)
    : QObject(parent), m_pManager(new QNetworkAccessManager(this)) {
    connect(m_pManager, &QNetworkAccessManager::finished, this, &WebRunPlatform::replyFinished);
}

void WebRunPlatform::_vNewWindows(QString url, QString title1, bool maxshow, QString urlHead) {
    auto* window = new sigWebEngnie(url, title1, maxshow, urlHead);
    connect(window, &sigWebEngnie::_sig_callBackWindow, this, &WebRunPlatform::_slot_webgetData);
    connect(window, &sigWebEngnie::_sig_closeWindow, this, &WebRunPlatform::_slot_close);
}

void WebRunPlatform::_slot_request(QString url, QString cookie) {
    m_strCookie = cookie;
    const QNetworkCookie sessionCookie(QByteArrayLiteral("JSESSIONID1"), cookie.toLatin1());
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::CookieHeader,
                      QVariant::fromValue(QList<QNetworkCookie>{sessionCookie}));
    m_pManager->get(request);
}

void WebRunPlatform::_slot_webgetData(QString a, QString b, QString c) {
    emit _sig_webgetDatal(a, b, c);
    emit sigReplyMessage(a);
    TransData::getInstance()->setData(a, b, c);
}

void WebRunPlatform::_slot_close() {
    emit _sig_close();
    LoginServer::getInstance()->setWindowClosed(true);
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
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    const int end = body.indexOf('\0');
    emit sigReplyMessage(QString::fromUtf8(end < 0 ? body : body.left(end)));
}
