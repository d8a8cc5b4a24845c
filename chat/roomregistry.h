#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gloox {
class MUCRoom;
}

// The rooms this client has entered, by the exact text of their room JID. Used from the main thread and the
// receive thread; one lock, held only for a lookup or a change. Rooms are never deleted while the process
// runs (a receive thread may still be inside one), so a replaced room is simply no longer listed.
class RoomRegistry {
public:
    gloox::MUCRoom* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    // Enters the room made by make() unless the key is present already; returns it, or nullptr.
    gloox::MUCRoom* insertIfAbsent(const std::string& key, const std::function<gloox::MUCRoom*()>& make);
    // Enters the room under the key, replacing any room entered before.
    void replace(const std::string& key, gloox::MUCRoom* room);
    std::vector<std::pair<std::string, gloox::MUCRoom*>> entries() const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, gloox::MUCRoom*> m_rooms;
};
