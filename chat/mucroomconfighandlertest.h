#pragma once

#include <gloox/jid.h>
#include <gloox/mucroomconfighandler.h>

#include <map>
#include <vector>

namespace gloox {
class DataForm;
}

// Answers a created room's configuration form: every field of the server's form is sent back with its
// first value, except the few this client always sets and the presence broadcast, whose roles are all kept.
// Members are invited once that configuration is in place: an invitation into a members-only room is what
// makes the invitee a member.
class MUCRoomConfigHandlerTest : public gloox::MUCRoomConfigHandler {
public:
    // The form to submit for the server's form; the caller owns it.
    static gloox::DataForm* submittedForm(const gloox::DataForm& form);

    // Called before the room's configuration is requested, on the receive thread like the callbacks.
    void inviteWhenConfigured(gloox::MUCRoom* room, const std::vector<gloox::JID>& invitees);

    void handleMUCConfigList(gloox::MUCRoom*, const gloox::MUCListItemList&, gloox::MUCOperation) override {}
    void handleMUCConfigForm(gloox::MUCRoom* room, const gloox::DataForm& form) override;
    void handleMUCConfigResult(gloox::MUCRoom* room, bool success, gloox::MUCOperation operation) override;
    void handleMUCRequest(gloox::MUCRoom*, const gloox::DataForm&) override {}

private:
    std::map<gloox::MUCRoom*, std::vector<gloox::JID>> m_pendingInvitations;
};
