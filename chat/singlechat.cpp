#include "chat/singlechat.h"
#include "chat/logging.h"

#include <gloox/chatstatefilter.h>
#include <gloox/message.h>
#include <gloox/messageeventfilter.h>
#include <gloox/messagesession.h>

#include <QCoreApplication>
#include <QDebug>

#include "chat/accountnames.h"
#include "chat/chatpayload.h"
#include "chat/roominvitation.h"
#include "im/loginserver.h"
#include "local/deploymentsettings.h"
#include "local/processwide.h"

SingleChat* SingleChat::m_instance = nullptr;

SingleChat* SingleChat::getInstance() {
    return createOnce(m_instance, [] { return new SingleChat(); });
}

SingleChat::SingleChat() : m_sound(QStringLiteral("msg1.wav")) {
    if (QCoreApplication::instance() != nullptr) {
        moveToThread(QCoreApplication::instance()->thread());
    }
    LoginServer* login = LoginServer::getInstance();
    connect(login, &LoginServer::clientBuilt, this, &SingleChat::setPClient, Qt::DirectConnection);
    // Made after a login: the client of that login is the one to use.
    if (gloox::Client* current = login->getPLoginClient()) {
        setPClient(current);
    }
}

void SingleChat::setuser(QString struser) {
    QMutexLocker locker(&m_userLock);
    m_strUser = struser;
}

QString SingleChat::user() {
    QMutexLocker locker(&m_userLock);
    return m_strUser;
}

void SingleChat::setPClient(gloox::Client* pClient) {
    m_pClient = pClient;
    // On the client's own thread, before it reads anything when it has just been built.
    LoginServer::getInstance()->runOnClientThread(
        pClient, [this](gloox::Client& client) { client.registerMessageSessionHandler(this, 0); });
}

gloox::Client* SingleChat::getPClient() {
    return m_pClient;
}

void SingleChat::sendMsg(int msgType, QString strMsg, QString strJid, QString strUuid, bool, QString myname) {
    if (!sendChat(strJid, chatpayload::singleChatBody(msgType, strMsg, myname, strUuid,
                                                      chatpayload::currentSendTime()))) {
        qCDebug(lcChat).noquote() << "单聊消息未发送（没有当前的即时通讯连接）:" << strJid << "uuid"
                                  << strUuid;
        emit sendMsgFailed(strUuid, strJid);
    }
}

void SingleChat::_slot_Msgcallbcak(QString jid, QString uuid) {
    if (!sendChat(jid, chatpayload::receipt(uuid))) {
        qCDebug(lcChat).noquote() << "单聊回执未发送（没有当前的即时通讯连接）:" << jid << "uuid" << uuid;
    }
}

bool SingleChat::sendChat(const QString& strJid, const QString& body) {
    const gloox::JID to(strJid.toStdString());
    gloox::Client* client = m_pClient;
    if (client == nullptr) {
        return false;
    }
    const std::string text = body.toStdString();
    return LoginServer::getInstance()->runWithClient(client, [this, to, text](gloox::Client& current) {
        // A session of its own for this one message; replies that reach it before it is gone are still read.
        auto* session = new gloox::MessageSession(&current, to, true, 0, true);
        session->registerMessageHandler(this);
        session->send(text);
        current.disposeMessageSession(session);
    });
}

void SingleChat::writeSessionRecord() {
    if (m_sessionRecordDue) {
        m_sessionRecordDue = false;
        // The two records of every received message take the printf form: no stream is set up for them.
        qCDebug(lcChat, "handleMessageSession");
    }
}

void SingleChat::handleMessageSession(gloox::MessageSession* session) {
    // The library hands the new session its first message at once (handleMessage). The record waits for
    // it: written once the message is on its way to the main thread, it no longer delays the message.
    writeSessionRecord();
    m_sessionRecordDue = true;
    gloox::Client* client = m_pClient;
    if (m_pSession != nullptr && m_pSessionClient == client && client != nullptr) {
        client->disposeMessageSession(m_pSession);
    }
    m_pSession = session;
    m_pSessionClient = client;
    session->registerMessageHandler(this);
    m_pEventFilter = new gloox::MessageEventFilter(session);
    m_pEventFilter->registerMessageEventHandler(this);
    m_pChatStateFilter = new gloox::ChatStateFilter(session);
    m_pChatStateFilter->registerChatStateHandler(this);
}

void SingleChat::handleMessage(const gloox::Message& msg, gloox::MessageSession*) {
    const QString accountName = QString::fromStdString(msg.from().username());
    const bool fromUser = accountnames::isUserAccount(accountName);
    if (fromUser && msg.subtype() != gloox::Message::Error && !msg.body().empty()) {
        const QString body = chatpayload::receivedSingleChatBody(QString::fromStdString(msg.body()),
                                                                 chatpayload::currentSendTime());
        emit getSingleMsg(body, accountnames::senderId(accountName));
        // The records and the tone follow the message, which is queued for the main thread first: that
        // thread wakes for it while this one writes the records.
        writeSessionRecord();
        qCDebug(lcChat, "收到单聊消息，播放声音1 %s", qUtf8Printable(m_sound.filePath()));
        m_sound.play();
        return;
    }
    writeSessionRecord();
    if (msg.subtype() == gloox::Message::Error) {
        // A bounce of a message of ours, often with its body: nothing the sender said.
        qCDebug(lcChat).noquote() << "单聊消息发送失败，已丢弃:" << QString::fromStdString(msg.from().full());
        return;
    }
    if (fromUser) {
        // Chat states and receipts of other clients, without a body: nothing to show.
        return;
    }
    // Only a room of the conference service speaks for a room (its invitations, which may come without a
    // body); anyone else, the service itself included, is dropped.
    const QString conferenceHost = deploymentsettings::conferenceHost();
    const QString senderHost = QString::fromStdString(msg.from().server());
    if (accountName.isEmpty() || conferenceHost.isEmpty() ||
        senderHost.compare(conferenceHost, Qt::CaseInsensitive) != 0) {
        qCDebug(lcChat).noquote() << "单聊消息发送者不是用户也不是群，已丢弃:"
                                  << QString::fromStdString(msg.from().full());
        return;
    }
    qCDebug(lcChat, "收到单聊消息，播放声音1 %s", qUtf8Printable(m_sound.filePath()));
    m_sound.play();
    RoomInvitation::getInstance()->Jionroom(accountnames::roomJid(accountName, conferenceHost).toStdString(),
                                            user().toStdString());
}

void SingleChat::handleMessageEvent(const gloox::JID&, gloox::MessageEventType) {}

void SingleChat::handleChatState(const gloox::JID&, gloox::ChatStateType) {}
