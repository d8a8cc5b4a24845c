#pragma once

#include <QString>
#include <QtGlobal>

// The JSON text carried as the body of chat and room messages. Values are inserted verbatim:
// the front end hands over text that is already valid inside a JSON string, or a whole JSON value.
namespace chatpayload {

enum MessageType { Text = 0, File = 1, Img = 2, Voice = 3, Shaking = 4, GroupGeneral = 5 };

// Seconds since the epoch as the payloads carry them.
quint32 currentSendTime();

// The one-to-one form; empty for groupgeneral and unknown types.
QString singleChatBody(int msgType, const QString& data, const QString& name, const QString& uuid,
                       quint32 sendTime);
// The room form; empty for shaking and unknown types.
QString groupBody(int msgType, const QString& data, const QString& name, const QString& uuid,
                  const QString& groupName, quint32 sendTime);

// "callbackmsg/" followed by the acknowledged message's id.
QString receipt(const QString& uuid);

// What a one-to-one receiver hands to the front end: non-JSON text unchanged, otherwise the document
// re-serialised indented, with an object's "send_time" set to now + 1.
QString receivedSingleChatBody(const QString& body, quint32 now);

// Room notices announcing membership changes.
QString addedNotice(const QString& actingName, const QString& addedNames);
QString removedNotice(const QString& actingName, const QString& removedNames);

}  // namespace chatpayload
