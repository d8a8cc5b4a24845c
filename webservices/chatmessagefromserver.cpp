/*
 * Does two unrelated jobs: a GET whose reply text comes back as a signal, and a hex decoder that
 * works on its argument alone. All requests share one manager, one slot and one signal, and the
 * signal carries nothing to tell which request it answers.
 */
#include "webservices/chatmessagefromserver.h"

#include <cctype>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "local/processwide.h"
#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"

ChatMessageFromServer* ChatMessageFromServer::m_instance = nullptr;

ChatMessageFromServer::ChatMessageFromServer(QObject* parent)
    : QObject(parent), m_pManager(new OaNetworkManager(this)) {
    connect(m_pManager, &QNetworkAccessManager::finished, this, &ChatMessageFromServer::replyFinished);
}

ChatMessageFromServer* ChatMessageFromServer::getInstance() {
    return createOnce(m_instance, [] { return new ChatMessageFromServer(); });
}

void ChatMessageFromServer::getMsgServer(QString cookie, QString strSeverAddress) {
    m_pManager->get(oarequest::withSessionCookie(strSeverAddress, cookie));
}

QString ChatMessageFromServer::strHexToText(QString strText) {
    QByteArray digits = strText.toLatin1();
    const int nul = digits.indexOf('\0');
    if (nul >= 0) {
        // Cuts at a NUL character in the hex text itself; a NUL encoded as the digits 00 is cut
        // later, by replyText.
        digits.truncate(nul);
    }
    // Only the digits count, paired from the first one; a last digit without a partner is dropped.
    QByteArray pairs;
    for (const char c : qAsConst(digits)) {
        // isxdigit is defined only for unsigned char values and EOF; a Latin-1 byte above 127
        // could be negative as a plain char.
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            pairs += c;
        }
    }
    // "48 65 6" leaves "48656", is cut to "4865" and decodes to "He". With an odd count fromHex
    // would pair from the end and shift every byte.
    pairs.chop(pairs.size() % 2);
    return oarequest::replyText(QByteArray::fromHex(pairs));
}

void ChatMessageFromServer::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    emit sigReplyMessage(oarequest::replyText(replylimit::readBody(reply)));
}
