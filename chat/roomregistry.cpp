#include "chat/roomregistry.h"

gloox::MUCRoom* RoomRegistry::find(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_rooms.find(key);
    return it == m_rooms.end() ? nullptr : it->second;
}

gloox::MUCRoom* RoomRegistry::insertIfAbsent(const std::string& key,
                                             const std::function<gloox::MUCRoom*()>& make) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_rooms.find(key);
    if (it != m_rooms.end()) {
        return nullptr;
    }
    gloox::MUCRoom* room = make();
    m_rooms.emplace(key, room);
    return room;
}

void RoomRegistry::replace(const std::string& key, gloox::MUCRoom* room) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_rooms[key] = room;
}

std::vector<std::pair<std::string, gloox::MUCRoom*>> RoomRegistry::entries() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return {m_rooms.begin(), m_rooms.end()};
}
