#include "chat/mucroomconfighandlertest.h"

#include <gloox/dataform.h>
#include <gloox/mucroom.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// The roles whose presence the room shows to all: those the server shows, plus members (participants)
// and the owner and admins (moderators), so every member's list holds everyone in the room. The server
// sends its current set in no particular order.
gloox::StringList broadcastRoles(gloox::StringList roles) {
    for (const char* needed : {"moderator", "participant"}) {
        if (std::find(roles.begin(), roles.end(), needed) == roles.end()) {
            roles.emplace_back(needed);
        }
    }
    return roles;
}

}  // namespace

gloox::DataForm* MUCRoomConfigHandlerTest::submittedForm(const gloox::DataForm& form) {
    static const std::map<std::string, std::string> fixedValues = {
        {"muc#roomconfig_persistentroom", "1"},
        {"muc#roomconfig_membersonly", "1"},
        {"muc#roomconfig_changesubject", "1"},
        {"muc#roomconfig_publicroom", "0"},
        {"muc#roomconfig_enablelogging", "0"},
        {"muc#roomconfig_moderatedroom", "1"},
        // Every occupant sees the others' own addresses, so a client can tell a nickname that is not
        // its speaker's account.
        {"muc#roomconfig_whois", "anyone"},
    };
    auto* submitted = new gloox::DataForm(gloox::TypeSubmit);
    for (const gloox::DataFormField* field : form.fields()) {
        gloox::DataFormField* copy = submitted->addField(field->type(), field->name(), field->value());
        const auto fixed = fixedValues.find(field->name());
        if (fixed != fixedValues.end()) {
            copy->setValue(fixed->second);
        } else if (field->name() == "muc#roomconfig_presencebroadcast") {
            copy->setValues(broadcastRoles(field->values()));
        }
    }
    return submitted;
}

void MUCRoomConfigHandlerTest::handleMUCConfigForm(gloox::MUCRoom* room, const gloox::DataForm& form) {
    room->setRoomConfig(submittedForm(form));
}

void MUCRoomConfigHandlerTest::inviteWhenConfigured(gloox::MUCRoom* room,
                                                    const std::vector<gloox::JID>& invitees) {
    m_pendingInvitations[room] = invitees;
}

void MUCRoomConfigHandlerTest::handleMUCConfigResult(gloox::MUCRoom* room, bool,
                                                     gloox::MUCOperation operation) {
    if (operation != gloox::SendRoomConfig) {
        return;
    }
    const auto it = m_pendingInvitations.find(room);
    if (it == m_pendingInvitations.end()) {
        return;
    }
    const std::vector<gloox::JID> invitees = it->second;
    m_pendingInvitations.erase(it);
    for (const gloox::JID& invitee : invitees) {
        room->invite(invitee, "invite test");
    }
}
