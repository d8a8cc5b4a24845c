#pragma once

#include <gloox/mucroomconfighandler.h>

namespace gloox {
class DataForm;
}

// Answers a created room's configuration form: every field of the server's form is sent back with its
// first value, except the few this client always sets.
class MUCRoomConfigHandlerTest : public gloox::MUCRoomConfigHandler {
public:
    // The form to submit for the server's form; the caller owns it.
    static gloox::DataForm* submittedForm(const gloox::DataForm& form);

    void handleMUCConfigList(gloox::MUCRoom*, const gloox::MUCListItemList&, gloox::MUCOperation) override {}
    void handleMUCConfigForm(gloox::MUCRoom* room, const gloox::DataForm& form) override;
    void handleMUCConfigResult(gloox::MUCRoom*, bool, gloox::MUCOperation) override {}
    void handleMUCRequest(gloox::MUCRoom*, const gloox::DataForm&) override {}
};
