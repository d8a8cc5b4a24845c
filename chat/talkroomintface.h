#pragma once

#include <gloox/chatstatehandler.h>
#include <gloox/client.h>
#include <gloox/message.h>
#include <gloox/messageeventhandler.h>

#include <QObject>
#include <QString>
#include <atomic>

#include "im/clientmetatype.h"

namespace gloox {
class MessageSession;
}

// The front end's facade for group rooms; RoomInvitation does the work.
class TalkRoomIntface : public QObject {
    Q_OBJECT
public:
    static TalkRoomIntface* _sgetInstance();

public slots:
    bool _bAddGroudRoom(QString jid, QString username);
    bool CreateGroupRoom(QString qname, QString jid, QString users, QString myname, QString uuid);
    bool _bDelGroudRoom(QString jid, QString username);
    void _vAddGroudUser(QString user, QString username, QString jid, QString qname, QString myname,
                        QString uuid);
    void _vDelGroudUser(QString user, QString username, QString jid, QString qname, QString myname,
                        QString uuid);
    void _vReadGroudMsg(QString msg);
    void sendGroudRoomMsg(int msgType, QString msg, QString jid, QString myName, QString strCurrentGroubRoom,
                          QString uuid);
    QString _sErrorString();
    void setPClient(gloox::Client* pClient);
    void handleMessageSession(gloox::MessageSession* session);
    void handleMessage(const gloox::Message& msg, gloox::MessageSession* session);
    void handleMessageEvent(const gloox::JID& from, gloox::MessageEventType event);
    void handleChatState(const gloox::JID& from, gloox::ChatStateType state);
    void _slot_appendGroudMsg(QString nike, QString name);
    void _slot_cteatGroudObj(QString strStartTime, QString nike, QString name, QString groubnumbername);

signals:
    void _sig_cteatGroudObj(QString strStartTime, QString nike, QString name, QString groupnumbername);
    // A room message: the body first, the routing text second.
    void _sig_appendGroudMsg(QString nike, QString name);
    // An occupant of a room came (bPresent) or went: its nickname, its affiliation ("owner", "admin",
    // "member", "none") and whether it is this client.
    void roomOccupantChanged(QString strRoom, QString strNick, bool bPresent, QString strAffiliation,
                             bool bSelf);
    // A message of sendGroudRoomMsg did not go out: the room is not joined, or there is no current client.
    // Emitted on the caller's thread, before sendGroudRoomMsg returns.
    void sendGroudRoomMsgFailed(QString strUuid, QString strJid);

private:
    TalkRoomIntface();

    static TalkRoomIntface* m_instance;
    std::atomic<gloox::Client*> m_pClient{nullptr};
};
