#pragma once

#include <gloox/chatstatehandler.h>
#include <gloox/client.h>
#include <gloox/messageeventhandler.h>
#include <gloox/messagehandler.h>
#include <gloox/messagesessionhandler.h>

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>

#include "chat/messagesound.h"
#include "im/clientmetatype.h"

namespace gloox {
class ChatStateFilter;
class MessageEventFilter;
class MessageSession;
}  // namespace gloox

// One-to-one conversations: sends payloads and receipts, receives every message that belongs to no joined
// room, and joins the rooms whose invitations arrive as messages.
class SingleChat : public QObject,
                   public gloox::MessageHandler,
                   public gloox::MessageEventHandler,
                   public gloox::MessageSessionHandler,
                   public gloox::ChatStateHandler {
    Q_OBJECT
public:
    static SingleChat* getInstance();

    Q_INVOKABLE void setuser(QString struser);
    Q_INVOKABLE void sendMsg(int msgType, QString strMsg, QString strJid, QString strUuid, bool,
                             QString myname);
    Q_INVOKABLE void _slot_Msgcallbcak(QString jid, QString uuid);

    // Every newly built client comes here from LoginServer; the front end may hand one over too. Only the
    // current client sends and receives: the others are disconnected.
    Q_INVOKABLE void setPClient(gloox::Client* pClient);
    Q_INVOKABLE gloox::Client* getPClient();

    // gloox callbacks, on the receive thread
    void handleMessageSession(gloox::MessageSession* session) override;
    void handleMessage(const gloox::Message& msg, gloox::MessageSession* session = nullptr) override;
    void handleMessageEvent(const gloox::JID& from, gloox::MessageEventType event) override;
    void handleChatState(const gloox::JID& from, gloox::ChatStateType state) override;

signals:
    void getSingleMsg(QString strMsg, int gid);
    void _sig_Msgcallbcak(QString strMsg, int gid);
    // A message of sendMsg did not go out: there was no client, or it is no longer the current one (a
    // relogin replaced it). Emitted on the caller's thread, before sendMsg returns.
    void sendMsgFailed(QString strUuid, QString strJid);

private:
    SingleChat();
    // False when the message could not be handed to the current client.
    bool sendChat(const QString& strJid, const QString& body);
    QString user();
    void writeSessionRecord();

    static SingleChat* m_instance;

    std::atomic<gloox::Client*> m_pClient{nullptr};
    // The most recent incoming session and the client it belongs to; receive thread only.
    gloox::MessageSession* m_pSession = nullptr;
    gloox::Client* m_pSessionClient = nullptr;
    gloox::MessageEventFilter* m_pEventFilter = nullptr;
    gloox::ChatStateFilter* m_pChatStateFilter = nullptr;
    // The new session's record, written once its first message has been handed on; receive thread only.
    bool m_sessionRecordDue = false;
    QMutex m_userLock;  // the user name is set on the main thread and read on the receive thread
    QString m_strUser;
    MessageSound m_sound;
};
