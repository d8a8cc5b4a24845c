// The room receive path with whatever a room may relay: any sender nickname and any body bytes are handed
// on unchanged or dropped, never a fault.
#include <gloox/client.h>
#include <gloox/jid.h>
#include <gloox/message.h>
#include <gloox/mucroom.h>

#include <QSignalSpy>
#include <string>

#include "chat/roominvitation.h"
#include "chat/talkroomintface.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    qputenv("BRIMLO_CONFERENCE_HOST", "conference.127.0.0.1");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // A client that never connects: what the handler sends back goes nowhere.
    static gloox::Client* client = new gloox::Client(gloox::JID("7pq1@127.0.0.1/PC1"), "unused");
    static gloox::MUCRoom* room = new gloox::MUCRoom(
        client, gloox::JID("1579055000@conference.127.0.0.1/7pq1"), RoomInvitation::getInstance(), nullptr);
    const size_t nickLength = qMin(size_t(data[0] % 48), size - 1);
    const std::string nick(reinterpret_cast<const char*>(data + 1), nickLength);
    const std::string body(reinterpret_cast<const char*>(data + 1 + nickLength), size - 1 - nickLength);

    QSignalSpy delivered(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg);
    gloox::Message message(gloox::Message::Groupchat, gloox::JID("7pq1@127.0.0.1/PC1"), body);
    gloox::JID from("1579055000@conference.127.0.0.1");
    from.setResource(nick);
    message.setFrom(from);
    RoomInvitation::getInstance()->handleMUCMessage(room, message, false);
    QCoreApplication::processEvents();
    if (delivered.count() > 1) {
        __builtin_trap();
    }
    if (delivered.count() == 1 && !body.empty() && delivered.first().at(0).toString().isEmpty() &&
        delivered.first().at(1).toString().isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
