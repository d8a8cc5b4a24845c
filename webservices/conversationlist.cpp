/*
 * Fetches the list with the address and session of the latest call, and repeats the GET through a
 * timer until a reply settles it or the repetitions are used up. replyFinished chooses between
 * reporting and another round; sendRequest serves first and repeated requests alike. Giving up
 * emits no signal and leaves just a log line.
 */
#include "webservices/conversationlist.h"
#include "webservices/logging.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "local/processwide.h"
#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"
#include "webservices/replyrules.h"

ConversationList* ConversationList::m_instance = nullptr;

ConversationList::ConversationList(QObject* parent)
    : QObject(parent), m_pManager(new OaNetworkManager(this)), m_pRepeatTimer(new QTimer(this)) {
    connect(m_pManager, &QNetworkAccessManager::finished, this, &ConversationList::replyFinished);
    // One timeout sends one request; the next pause is set only after another failed reply.
    m_pRepeatTimer->setSingleShot(true);
    connect(m_pRepeatTimer, &QTimer::timeout, this, &ConversationList::sendRequest);
}

ConversationList* ConversationList::getInstance() {
    return createOnce(m_instance, [] { return new ConversationList(); });
}

void ConversationList::getConversationList(QString cookie, QString strSeverAddress) {
    this->cookie = cookie;
    address = strSeverAddress;
    m_iRepetitions = 0;
    // A repetition still waiting from an earlier call would otherwise send the new request a
    // second time. A request already under way is not cancelled, and its reply still reaches
    // replyFinished.
    m_pRepeatTimer->stop();
    sendRequest();
}

void ConversationList::sendRequest() {
    m_pManager->get(oarequest::withSessionCookie(address, cookie));
}

void ConversationList::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    // A reply refused for its size was answered: it is reported (empty), not asked for again.
    if (replylimit::exceeded(reply) || (reply->isOpen() && oarequest::serverAnswered(reply))) {
        m_iRepetitions = 0;
        emit sigReplyMessage(oarequest::replyText(replylimit::readBody(reply)));
        return;
    }
    // The first request is not counted, so one call leads to at most six requests: the first and
    // five repetitions.
    if (m_iRepetitions >= kMaxRepetitions) {
        qCDebug(lcOa).noquote() << "ConversationList 会话列表请求多次未完成，不再重试";
        return;
    }
    // When replies of overlapping requests both fail, the second neither restarts the pause nor
    // uses up a repetition.
    if (m_pRepeatTimer->isActive()) {
        return;
    }
    // Takes the count before it is raised, so the first pause belongs to 0; from 1000 ms the
    // doubling gives 1000, 2000, 4000, 8000 and 16000.
    m_pRepeatTimer->start(replyrules::conversationRetryDelayMs(m_iRepetitions, m_iFirstDelayMs));
    ++m_iRepetitions;
}
