/*
 * Keeps one current entry per room key behind a single mutex, together with the client that rooms
 * are made on. Entries are handed out as raw pointers that stay owned here, so replacing one parks
 * the old entry instead of deleting it. follow sets the client, and roomOn then makes a room for
 * an entry only on that client.
 */
#include "chat/roomregistry.h"

RoomRegistry::~RoomRegistry() {
    for (const auto& entry : m_rooms) {
        delete entry.second;
    }
    for (RoomEntry* entry : m_replaced) {
        delete entry;
    }
}

RoomEntry* RoomRegistry::find(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_rooms.find(key);
    return it == m_rooms.end() ? nullptr : it->second;
}

RoomEntry* RoomRegistry::insertIfAbsent(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_rooms.count(key) != 0) {
        return nullptr;
    }
    auto* entry = new RoomEntry;
    m_rooms.emplace(key, entry);
    return entry;
}

RoomEntry* RoomRegistry::replace(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto* entry = new RoomEntry;
    // operator[] creates a null slot for a new key, so a non-null slot means an earlier entry has
    // to be kept.
    RoomEntry*& slot = m_rooms[key];
    if (slot != nullptr) {
        m_replaced.push_back(slot);
    }
    slot = entry;
    return entry;
}

std::vector<std::pair<std::string, RoomEntry*>> RoomRegistry::entries() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // A copy, so callers can walk it without holding the lock.
    return {m_rooms.begin(), m_rooms.end()};
}

// Matches only each entry's present room: one left behind on an earlier client, or held by a
// replaced entry, gives nullptr.
RoomEntry* RoomRegistry::entryOf(const gloox::MUCRoom* room) const {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& entry : m_rooms) {
        if (entry.second->room == room) {
            return entry.second;
        }
    }
    return nullptr;
}

gloox::Client* RoomRegistry::follow(gloox::Client* client) {
    std::lock_guard<std::mutex> lock(m_lock);
    gloox::Client* previous = m_client;
    m_client = client;
    return previous;
}

gloox::Client* RoomRegistry::client() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_client;
}

RoomRegistry::Room RoomRegistry::roomOn(RoomEntry* entry, const gloox::Client* client,
                                        const std::function<gloox::MUCRoom*()>& make) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (client == nullptr || client != m_client) {
        return {nullptr, false};
    }
    if (entry->roomClient == client) {
        return {entry->room, false};
    }
    // make runs with m_lock held, and the mutex is not recursive, so make must not call back into
    // this registry or it would deadlock.
    entry->room = make();
    entry->roomClient = client;
    return {entry->room, true};
}
