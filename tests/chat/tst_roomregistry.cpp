#include <gloox/client.h>
#include <gloox/mucroom.h>

#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "chat/roomregistry.h"
#include "support/testenvironment.h"

// Rooms are joined from two threads: the main thread's joins and the receive thread of a client that
// has just logged in, which enters every registry room again.
class TestRoomRegistry : public QObject {
    Q_OBJECT
    gloox::Client oldClient{gloox::JID("7pq1@127.0.0.1/PC1"), "pw"};
    gloox::Client newClient{gloox::JID("7pq1@127.0.0.1/PC1"), "pw"};
    std::vector<std::unique_ptr<gloox::MUCRoom>> rooms;
    int made = 0;

    std::function<gloox::MUCRoom*()> maker() {
        return [this] {
            ++made;
            rooms.push_back(
                std::make_unique<gloox::MUCRoom>(nullptr, gloox::JID("r@conference/7pq1"), nullptr, nullptr));
            return rooms.back().get();
        };
    }

private slots:
    void init() { made = 0; }

    // A join that finds the entry free, and a relogin that enters all rooms before the join's work runs.
    void joinRacingARelogin() {
        RoomRegistry registry;
        registry.follow(&oldClient);
        RoomEntry* entry = registry.insertIfAbsent("r@conference");
        QVERIFY(entry != nullptr);

        QCOMPARE(registry.follow(&newClient), &oldClient);
        const auto entries = registry.entries();
        QCOMPARE(entries.size(), size_t(1));
        const RoomRegistry::Room rejoined = registry.roomOn(entries.front().second, &newClient, maker());
        QVERIFY(rejoined.made);

        const RoomRegistry::Room joined = registry.roomOn(entry, &newClient, maker());
        QVERIFY(!joined.made);
        QCOMPARE(joined.room, rejoined.room);
        QCOMPARE(made, 1);
        QCOMPARE(entry->room.load(), rejoined.room);
    }

    // Work for the replaced client that runs late must not put its room back into the entry.
    void replacedClientMakesNoRoom() {
        RoomRegistry registry;
        registry.follow(&oldClient);
        RoomEntry* entry = registry.insertIfAbsent("r@conference");
        const RoomRegistry::Room old = registry.roomOn(entry, &oldClient, maker());
        QVERIFY(old.made);

        registry.follow(&newClient);
        const RoomRegistry::Room current = registry.roomOn(entry, &newClient, maker());
        QVERIFY(current.made);
        QVERIFY(current.room != old.room);

        const RoomRegistry::Room late = registry.roomOn(entry, &oldClient, maker());
        QVERIFY(late.room == nullptr);
        QCOMPARE(entry->room.load(), current.room);
        QCOMPARE(made, 2);
        QVERIFY(registry.roomOn(entry, nullptr, maker()).room == nullptr);
    }

    // The same client logging in again finds its rooms made; a fresh registry follows no client.
    void sameClientKeepsItsRoom() {
        RoomRegistry registry;
        RoomEntry* entry = registry.insertIfAbsent("r@conference");
        QVERIFY(registry.roomOn(entry, &oldClient, maker()).room == nullptr);
        registry.follow(&oldClient);
        const RoomRegistry::Room first = registry.roomOn(entry, &oldClient, maker());
        registry.follow(&oldClient);
        const RoomRegistry::Room again = registry.roomOn(entry, &oldClient, maker());
        QVERIFY(first.made && !again.made);
        QCOMPARE(again.room, first.room);
    }

    void twoThreadsMakeOneRoomPerEntry() {
        RoomRegistry registry;
        registry.follow(&newClient);
        std::vector<RoomEntry*> entries;
        for (int i = 0; i < 200; ++i) {
            entries.push_back(registry.insertIfAbsent("room" + std::to_string(i) + "@conference"));
        }
        std::atomic<int> count{0};
        gloox::MUCRoom room(nullptr, gloox::JID("r@conference/7pq1"), nullptr, nullptr);
        const auto joinAll = [&] {
            for (RoomEntry* entry : entries) {
                registry.roomOn(entry, &newClient, [&] {
                    ++count;
                    return &room;
                });
            }
        };
        std::thread receiveThread(joinAll);
        joinAll();
        receiveThread.join();
        QCOMPARE(count.load(), 200);
    }
};

BRIMLO_TEST_MAIN(TestRoomRegistry)
#include "tst_roomregistry.moc"
