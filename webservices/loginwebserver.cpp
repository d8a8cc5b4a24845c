/*
 * Sends a GET for the stored URL and emits the reply text, with a separate manager for each
 * request. loginWebServer stores the URL, raises the pending flag and calls run, which sends and
 * lowers it again. The member pointers follow the latest request only, while replyFinished cleans
 * up whichever reply it is handed, so requests may overlap.
 */
#include "webservices/loginwebserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "local/processwide.h"
#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"

LoginWebServer* LoginWebServer::m_instance = nullptr;

LoginWebServer::LoginWebServer(QObject* parent) : QThread(parent) {}

LoginWebServer* LoginWebServer::getInstance() {
    return createOnce(m_instance, [] { return new LoginWebServer(); });
}

void LoginWebServer::loginWebServer(QString strUrl) {
    this->strUrl = strUrl;
    // Must be set before run, which otherwise returns without sending.
    m_bRequestPending = true;
    run();
}

void LoginWebServer::quitThread() {
    // Ends the thread's own event loop if one is running; requests sent through loginWebServer do
    // not depend on that loop.
    quit();
}

void LoginWebServer::deleteSeseions() {
    QWebEngineProfile::defaultProfile()->cookieStore()->deleteAllCookies();
}

void LoginWebServer::run() {
    if (!m_bRequestPending) {
        return;
    }
    // Each request has a manager of its own, released with its reply.
    m_pManager = new OaNetworkManager(this);
    // Queued, so the reply is handled from the event loop, after m_pReply has been set and the
    // manager has finished emitting.
    connect(m_pManager, &QNetworkAccessManager::finished, this, &LoginWebServer::replyFinished,
            Qt::QueuedConnection);
    m_pReply = m_pManager->get(oarequest::withoutCookies(strUrl));
    m_bRequestPending = false;
}

void LoginWebServer::replyFinished(QNetworkReply* reply) {
    const QString text = oarequest::replyText(replylimit::readBody(reply));
    // Taken from the reply, because m_pManager may already belong to a later request.
    QNetworkAccessManager* manager = reply->manager();
    // If request B was sent before A's reply came, A matches neither pointer and B's stay in
    // place.
    if (reply == m_pReply) {
        m_pReply = nullptr;
    }
    if (manager == m_pManager) {
        m_pManager = nullptr;
    }
    reply->deleteLater();
    manager->deleteLater();
    emit sigReplyMessage(text);
}
