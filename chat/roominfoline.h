#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace gloox {
class DataForm;
}

// The diagnostic line printed for each answer to a room-information request. The room asks after every
// message it receives, and the answer's form rarely changes: the form's XML is only rebuilt when the form
// differs from the one last seen for that room (compared field by field, so the text stays exact).
class RoomInfoLine {
public:
    RoomInfoLine();
    ~RoomInfoLine();
    RoomInfoLine(const RoomInfoLine&) = delete;
    RoomInfoLine& operator=(const RoomInfoLine&) = delete;

    // "features: <features>, name: <name>, form xml: <the form as XML, or nothing>\n"
    std::string line(const std::string& room, int features, const std::string& name,
                     const gloox::DataForm* form);

    // The form as XML, as the library writes it; empty without a form.
    static std::string formXml(const gloox::DataForm* form);
    // True when both forms would be written as the same XML.
    static bool sameForm(const gloox::DataForm& a, const gloox::DataForm& b);

private:
    struct Seen {
        std::unique_ptr<gloox::DataForm> form;
        std::string xml;
    };
    std::mutex m_lock;  // a loop that is ending may still answer while the next one starts
    std::map<std::string, Seen> m_seen;
};
