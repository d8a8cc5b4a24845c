/*
 * Runs a gloox client on a thread of its own as the other side of a test's conversation. The test
 * thread queues closures with post(), and run() executes them between receive slices, which keeps
 * the client, its rooms and the form answers on one thread. The gloox callbacks arrive on that
 * thread too and store what they learn under m_mutex, where the waiting methods poll for it while
 * the Qt event loop runs. The session has to be brought up with connectAndWait() before anything
 * is sent, and stop() ends it for good.
 */
#include "support/xmpppeer.h"

#include <gloox/delayeddelivery.h>
#include <gloox/message.h>
#include <gloox/mucroom.h>
#include <gloox/parser.h>
#include <gloox/taghandler.h>
#include <gloox/tlsdefault.h>

#include <QTest>

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QString typeName(gloox::Message::MessageType type) {
    switch (type) {
        case gloox::Message::Chat:
            return QStringLiteral("chat");
        case gloox::Message::Groupchat:
            return QStringLiteral("groupchat");
        case gloox::Message::Headline:
            return QStringLiteral("headline");
        case gloox::Message::Error:
            return QStringLiteral("error");
        // Normal messages end here, and so does any type gloox could not make out.
        default:
            return QStringLiteral("normal");
    }
}

}  // namespace

XmppPeer::XmppPeer(const QString& account, const QString& password, const QString& domain, int port,
                   const QString& caFile, const QString& resource)
    : m_account(account),
      m_password(password),
      m_domain(domain),
      m_caFile(caFile),
      m_resource(resource),
      m_port(port) {}

XmppPeer::~XmppPeer() {
    stop();
}

QString XmppPeer::fullJid() const {
    return m_account + QLatin1Char('@') + m_domain + QLatin1Char('/') + m_resource;
}

// A repeated call while the thread is there starts no second one and just waits. m_finished ends
// the wait early when the login fails, so the result is taken from m_connected and not from the
// wait alone.
bool XmppPeer::connectAndWait(int timeoutMs) {
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { run(); });
    }
    return QTest::qWaitFor([this] { return m_connected.load() || m_finished.load(); }, timeoutMs) &&
           m_connected;
}

// Tasks still queued when the flag is seen are not run. The join is needed before destruction,
// since run() uses the members until it returns.
void XmppPeer::stop() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void XmppPeer::run() {
    gloox::JID jid(utf8(m_account + QLatin1Char('@') + m_domain + QLatin1Char('/') + m_resource));
    m_client = std::make_unique<gloox::Client>(jid, utf8(m_password), m_port);
    m_client->registerConnectionListener(this);
    m_client->registerMessageHandler(this);
    m_client->disableRoster();
    m_client->logInstance().registerLogHandler(gloox::LogLevelDebug, gloox::LogAreaXmlIncoming, this);
    // The client takes ownership of the TLS object, so it is not deleted here.
    auto* tls = new gloox::TLSDefault(m_client.get(), utf8(m_domain));
    tls->init(gloox::EmptyString, gloox::EmptyString, gloox::StringList());
    m_client->setEncryptionImpl(tls);
    m_client->encryptionImpl()->setCACerts({utf8(m_caFile)});
    // With false, connect() returns at once and the loop below does the receiving.
    if (m_client->connect(false)) {
        while (!m_stop) {
            std::deque<std::function<void()>> tasks;
            {
                // The queue is taken over under the lock but run without it: a task may lead to
                // callbacks that lock m_mutex themselves, and the test thread must be able to post
                // meanwhile.
                std::lock_guard<std::mutex> lock(m_mutex);
                tasks.swap(m_tasks);
            }
            for (auto& task : tasks) {
                task();
            }
            // The timeout is in microseconds, so a posted task or a stop request waits about 50 ms
            // at most on a quiet connection.
            if (m_client->recv(50000) != gloox::ConnNoError) {
                break;
            }
        }
    }
    // The rooms hold a pointer to the client, so they are destroyed while it exists and is still
    // connected.
    m_rooms.clear();
    m_client->disconnect();
    m_connected = false;
    m_finished = true;
}

void XmppPeer::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
}

void XmppPeer::sendChat(const QString& to, const QString& body) {
    post([this, to, body] {
        gloox::Message message(gloox::Message::Chat, gloox::JID(utf8(to)), utf8(body));
        m_client->send(message);
    });
}

namespace {

// Keeps clones, because the parser deletes its own tag once handleTag() has returned.
class TagCollector : public gloox::TagHandler {
public:
    std::vector<gloox::Tag*> tags;
    void handleTag(gloox::Tag* tag) override { tags.push_back(tag->clone()); }
};

}  // namespace

void XmppPeer::sendXml(const QString& xml) {
    post([this, xml] {
        TagCollector collector;
        gloox::Parser parser(&collector);
        std::string data = utf8(xml);
        parser.feed(data);
        // send() takes ownership of the tag and deletes it, which is why the collector frees
        // nothing.
        for (gloox::Tag* tag : collector.tags) {
            m_client->send(tag);
        }
    });
}

// The nickname counts only when the room object is created; later calls for the same address
// return the existing object, whatever nickname they pass.
gloox::MUCRoom* XmppPeer::room(const QString& roomJid, const QString& nick) {
    auto& slot = m_rooms[utf8(roomJid)];
    if (!slot) {
        slot = std::make_unique<gloox::MUCRoom>(
            m_client.get(), gloox::JID(utf8(roomJid + QLatin1Char('/') + nick)), this, this);
    }
    return slot.get();
}

// The wait ends when handleMUCParticipantPresence() has listed the room. A room still listed from
// an earlier join ends it at once.
bool XmppPeer::joinRoom(const QString& roomJid, const QString& nick, int timeoutMs) {
    post([this, roomJid, nick] { room(roomJid, nick)->join(); });
    return QTest::qWaitFor(
        [this, roomJid] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_joinedRooms.contains(roomJid);
        },
        timeoutMs);
}

void XmppPeer::sendToRoom(const QString& roomJid, const QString& body) {
    post([this, roomJid, body] {
        auto it = m_rooms.find(utf8(roomJid));
        if (it != m_rooms.end()) {
            it->second->send(utf8(body));
        }
    });
}

void XmppPeer::invite(const QString& roomJid, const QString& invitee) {
    post([this, roomJid, invitee] {
        auto it = m_rooms.find(utf8(roomJid));
        if (it != m_rooms.end()) {
            it->second->invite(gloox::JID(utf8(invitee)), "join us");
        }
    });
}

// Accepts the default configuration, which is how a newly created, locked room is opened to
// others.
void XmppPeer::unlockRoom(const QString& roomJid) {
    post([this, roomJid] {
        auto it = m_rooms.find(utf8(roomJid));
        if (it != m_rooms.end()) {
            it->second->acknowledgeInstantRoom();
        }
    });
}

// The old result is dropped first, in a scope of its own because post() locks the same mutex.
// Unlike roomConfiguration() this does not join, so the peer must already be in the room. A
// refused form shows up as a timeout.
bool XmppPeer::configureRoom(const QString& roomJid,
                             std::function<gloox::DataForm*(const gloox::DataForm&)> answer, int timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_configuredRooms.removeAll(roomJid);
    }
    post([this, roomJid, answer] {
        m_formAnswers[roomJid] = answer;
        room(roomJid, m_account)->requestRoomConfig();
    });
    return QTest::qWaitFor(
        [this, roomJid] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_configuredRooms.contains(roomJid);
        },
        timeoutMs);
}

void XmppPeer::leaveRoom(const QString& roomJid) {
    post([this, roomJid] {
        auto it = m_rooms.find(utf8(roomJid));
        if (it != m_rooms.end()) {
            it->second->leave();
        }
    });
    // The library no longer listens to the room once it has left, so its last presence is not seen.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_joinedRooms.removeAll(roomJid);
}

// An earlier form is removed so that the wait cannot end on it. Joining and asking each have the
// full timeout, so the call can last twice timeoutMs.
QMap<QString, QStringList> XmppPeer::roomConfiguration(const QString& roomJid, int timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_configurations.remove(roomJid);
    }
    // The library asks for the form only from inside the room.
    if (!joinRoom(roomJid, m_account, timeoutMs)) {
        return {};
    }
    post([this, roomJid] { room(roomJid, m_account)->requestRoomConfig(); });
    const bool answered = QTest::qWaitFor(
        [this, roomJid] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_configurations.contains(roomJid);
        },
        timeoutMs);
    if (!answered) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configurations.value(roomJid);
}

QList<PeerMessage> XmppPeer::messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

// Searches from the oldest stored message, so one that came before the call counts unless clear()
// was called. The predicate runs with m_mutex held and must not call methods that lock it, such as
// messages().
bool XmppPeer::waitForMessage(const std::function<bool(const PeerMessage&)>& matches, int timeoutMs,
                              PeerMessage* found) {
    return QTest::qWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const PeerMessage& message : m_messages) {
                if (matches(message)) {
                    if (found != nullptr) {
                        *found = message;
                    }
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

QStringList XmppPeer::incomingXml() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_incomingXml;
}

void XmppPeer::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_incomingXml.clear();
}

void XmppPeer::handleLog(gloox::LogLevel, gloox::LogArea, const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_incomingXml.append(qt(message));
}

void XmppPeer::onConnect() {
    m_connected = true;
}

void XmppPeer::onDisconnect(gloox::ConnectionError) {
    m_connected = false;
}

// Returning false ends the connection. CertOk means that no check failed, so the server's
// certificate has to be verifiable through the CA file given to the constructor.
bool XmppPeer::onTLSConnect(const gloox::CertInfo& info) {
    return info.status == gloox::CertOk;
}

void XmppPeer::record(const gloox::Message& msg, bool viaRoom) {
    PeerMessage message;
    message.type = typeName(msg.subtype());
    message.from = qt(msg.from().full());
    message.to = qt(msg.to().full());
    message.id = qt(msg.id());
    message.body = qt(msg.body());
    message.hasBody = !msg.body().empty();
    // gloox supplies a delay element only for messages that were stored and delivered later.
    message.delayed = msg.when() != nullptr;
    message.viaRoom = viaRoom;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.append(message);
}

void XmppPeer::handleMessage(const gloox::Message& msg, gloox::MessageSession*) {
    record(msg, false);
}

void XmppPeer::handleMUCMessage(gloox::MUCRoom*, const gloox::Message& msg, bool) {
    record(msg, true);
}

// For a kick of the peer itself the event names the room, otherwise the occupant's full address.
// Nickname and flags come from the participant, the coming or going from the presence.
void XmppPeer::handleMUCParticipantPresence(gloox::MUCRoom* room, const gloox::MUCRoomParticipant participant,
                                            const gloox::Presence& presence) {
    const QString roomJid = qt(room->name() + "@" + room->service());
    const bool self = participant.flags & gloox::UserSelf;
    const bool available = presence.presence() != gloox::Presence::Unavailable;
    PeerMessage event;
    event.from = self && (participant.flags & gloox::UserKicked) ? roomJid : qt(participant.nick->full());
    event.type = self && (participant.flags & gloox::UserKicked)
                     ? QStringLiteral("kicked")
                     : (available ? QStringLiteral("available") : QStringLiteral("unavailable"));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.append(event);
    if (self) {
        if (available) {
            // Each further presence of the peer itself adds the address again, so leaving uses
            // removeAll() to drop every copy.
            m_joinedRooms.append(roomJid);
        } else {
            m_joinedRooms.removeAll(roomJid);
        }
    }
}

// An answer registered by configureRoom() is used once and then erased; setRoomConfig() deletes
// the form it returned. Without one, the fields are stored for roomConfiguration(). m_formAnswers
// needs no lock, as posted tasks and callbacks share the receive thread.
void XmppPeer::handleMUCConfigForm(gloox::MUCRoom* room, const gloox::DataForm& form) {
    const auto answer = m_formAnswers.find(qt(room->name() + "@" + room->service()));
    if (answer != m_formAnswers.end()) {
        room->setRoomConfig(answer->second(form));
        m_formAnswers.erase(answer);
        return;
    }
    QMap<QString, QStringList> fields;
    for (const gloox::DataFormField* field : form.fields()) {
        QStringList values;
        for (const std::string& value : field->values()) {
            values << qt(value);
        }
        fields.insert(qt(field->name()), values);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configurations.insert(qt(room->name() + "@" + room->service()), fields);
}

// Results of other room operations pass through here too, so they are filtered out before the room
// counts as configured.
void XmppPeer::handleMUCConfigResult(gloox::MUCRoom* room, bool success, gloox::MUCOperation operation) {
    if (success && operation == gloox::SendRoomConfig) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_configuredRooms.append(qt(room->name() + "@" + room->service()));
    }
}
