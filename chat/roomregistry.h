#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gloox {
class Client;
class MUCRoom;
}  // namespace gloox

// One entered room. Its gloox room is made and used on the receive thread of the client it belongs to;
// a newer client gets a new one, the old one stays alive with its (disconnected) client.
struct RoomEntry {
    std::atomic<gloox::MUCRoom*> room{nullptr};
    std::atomic<bool> inRoom{false};  // the room has confirmed this client's own presence
    std::atomic<int> joinRetries{0};

private:
    friend class RoomRegistry;
    const gloox::Client* roomClient =
        nullptr;  // the client `room` was made on; guarded by the registry's lock
};

// The rooms this client has entered, by the exact text of their room JID, and the client they live on.
// Used from the main thread and the receive thread; one lock, held only for a lookup or a change. Entries
// live as long as the registry, so a replaced entry may still be finished off by work already under way;
// the program's registry is never destroyed.
class RoomRegistry {
public:
    RoomRegistry() = default;
    ~RoomRegistry();
    RoomRegistry(const RoomRegistry&) = delete;
    RoomRegistry& operator=(const RoomRegistry&) = delete;

    RoomEntry* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    // A new entry under the key, or nullptr when the key is present already.
    RoomEntry* insertIfAbsent(const std::string& key);
    // A new entry under the key, replacing any entry made before.
    RoomEntry* replace(const std::string& key);
    std::vector<std::pair<std::string, RoomEntry*>> entries() const;
    // The entry whose gloox room this is, or nullptr.
    RoomEntry* entryOf(const gloox::MUCRoom* room) const;

    // Rooms are made on client from now on; returns the client before.
    gloox::Client* follow(gloox::Client* client);
    gloox::Client* client() const;
    struct Room {
        gloox::MUCRoom* room;  // nullptr when rooms follow another client by now
        bool made;             // made by this call
    };
    // The entry's room on client: the one made there before, or one made now by make. A key never gets
    // two rooms on one client, whichever of the threads that join rooms gets there first.
    Room roomOn(RoomEntry* entry, const gloox::Client* client, const std::function<gloox::MUCRoom*()>& make);

private:
    mutable std::mutex m_lock;
    gloox::Client* m_client = nullptr;
    std::map<std::string, RoomEntry*> m_rooms;
    std::vector<RoomEntry*> m_replaced;  // kept until the registry goes
};
