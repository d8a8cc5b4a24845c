/*
 * Gives callers a plain QString interface to group rooms and passes the work on to the
 * RoomInvitation singleton, which holds the rooms. Joining, creating and changing members are
 * direct forwards; sending first builds the payload and reports a failure through a signal. The
 * gloox message callbacks here only write a log record.
 */
#include "chat/talkroomintface.h"
#include "chat/logging.h"

#include <QCoreApplication>
#include <QDebug>

#include "chat/chatpayload.h"
#include "chat/roominvitation.h"
#include "local/processwide.h"

TalkRoomIntface* TalkRoomIntface::m_instance = nullptr;

TalkRoomIntface* TalkRoomIntface::_sgetInstance() {
    return createOnce(m_instance, [] { return new TalkRoomIntface(); });
}

TalkRoomIntface::TalkRoomIntface() {
    // The first caller may be on a thread other than the application's. Moving the object makes
    // its queued slots run on the application's thread; without an application object it stays on
    // the thread that created it.
    if (QCoreApplication::instance() != nullptr) {
        moveToThread(QCoreApplication::instance()->thread());
    }
}

bool TalkRoomIntface::_bAddGroudRoom(QString jid, QString username) {
    // The username becomes the nick in the room, and Jionroom's result is returned unchanged.
    return RoomInvitation::getInstance()->Jionroom(jid.toStdString(), username.toStdString());
}

bool TalkRoomIntface::CreateGroupRoom(QString qname, QString jid, QString users, QString myname,
                                      QString uuid) {
    // Here qname comes before jid, while the member calls below take jid before qname. All of
    // these are strings, so a swapped pair would still compile.
    RoomInvitation::getInstance()->Creategrouproom(qname, jid, users, myname, uuid);
    return true;
}

bool TalkRoomIntface::_bDelGroudRoom(QString, QString) {
    return false;
}

void TalkRoomIntface::_vAddGroudUser(QString user, QString username, QString jid, QString qname,
                                     QString myname, QString uuid) {
    RoomInvitation::getInstance()->AddRoomUser(user, username, jid, qname, myname, uuid);
}

void TalkRoomIntface::_vDelGroudUser(QString user, QString username, QString jid, QString qname,
                                     QString myname, QString uuid) {
    RoomInvitation::getInstance()->DelRoomUser(user, username, jid, qname, myname, uuid);
}

void TalkRoomIntface::_vReadGroudMsg(QString) {}

void TalkRoomIntface::sendGroudRoomMsg(int msgType, QString msg, QString jid, QString myName,
                                       QString strCurrentGroubRoom, QString uuid) {
    // The send time is taken here, when the payload is built, so the logged text is the same as
    // the text handed to SendRoomMsg.
    const QString payload = chatpayload::groupBody(msgType, msg, myName, uuid, strCurrentGroubRoom,
                                                   chatpayload::currentSendTime());
    // The payload is an argument and not the format string, so a percent sign typed by the user is
    // logged as it stands.
    qCDebug(lcChat, "rooom send msg %s", qUtf8Printable(payload));
    if (!RoomInvitation::getInstance()->SendRoomMsg(jid.toStdString(), payload)) {
        qCDebug(lcChat).noquote() << "群消息未发送（未加入该群或没有当前的即时通讯连接）:" << jid << "uuid"
                                  << uuid;
        // The uuid comes first in the signal, and lets a listener tell which message failed when
        // several were sent to the same jid.
        emit sendGroudRoomMsgFailed(uuid, jid);
    }
}

QString TalkRoomIntface::_sErrorString() {
    return QString();
}

void TalkRoomIntface::setPClient(gloox::Client* pClient) {
    m_pClient = pClient;
}

void TalkRoomIntface::handleMessageSession(gloox::MessageSession*) {
    qCDebug(lcChat).noquote() << "TalkRoomIntface::handleMessageSession";
}

void TalkRoomIntface::handleMessage(const gloox::Message&, gloox::MessageSession*) {
    qCDebug(lcChat).noquote() << "TalkRoomIntface::handleMessage";
}

void TalkRoomIntface::handleMessageEvent(const gloox::JID&, gloox::MessageEventType) {
    qCDebug(lcChat).noquote() << "TalkRoomIntface::handleMessageEvent";
}

void TalkRoomIntface::handleChatState(const gloox::JID&, gloox::ChatStateType) {
    qCDebug(lcChat).noquote() << "TalkRoomIntface::handleChatState";
}

void TalkRoomIntface::_slot_appendGroudMsg(QString nike, QString name) {
    // Relays the arguments unchanged, so a listener needs to connect only to this object's signal,
    // whoever calls the slot.
    emit _sig_appendGroudMsg(nike, name);
}

void TalkRoomIntface::_slot_cteatGroudObj(QString strStartTime, QString nike, QString name,
                                          QString groubnumbername) {
    qCDebug(lcChat).noquote() << "_______________________ 3 ______________________________.";
    emit _sig_cteatGroudObj(strStartTime, nike, name, groubnumbername);
}
