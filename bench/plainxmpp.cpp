/*
 * Drives a gloox client from two threads: connectAndWait() starts a receive thread that runs the
 * library's callbacks, while the caller joins a room and sends. The callbacks set atomic flags,
 * which the caller polls with a time limit. connectAndWait() has to succeed before joinRoom(), and
 * joinRoom() creates the room that sendToRoom() uses. Chat and room sends share one lock with the
 * receive thread's room-information requests.
 */
#include "bench/plainxmpp.h"

#include <gloox/connectiontcpbase.h>
#include <gloox/message.h>
#include <gloox/mucroom.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QDeadlineTimer>
#include <QThread>

#include "im/clienttls.h"

namespace {

// Looks at the flag every 5 ms and reads it once more at the end, so a flag set during the last
// sleep still counts.
bool waitFor(const std::atomic<bool>& flag, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!flag && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    return flag;
}

// Without an open TCP socket this does nothing, so it has to come after connect().
void setTcpOption(gloox::Client& client, int option) {
    auto* tcp = dynamic_cast<gloox::ConnectionTCPBase*>(client.connectionImpl());
    const int on = 1;
    if (tcp != nullptr && tcp->socket() >= 0) {
        setsockopt(tcp->socket(), IPPROTO_TCP, option, &on, sizeof on);
    }
}

}  // namespace

PlainXmpp::PlainXmpp(const QString& account, const QString& password, const QString& domain, int port)
    : m_account(account) {
    const gloox::JID jid((account + QLatin1Char('@') + domain + QStringLiteral("/bench")).toStdString());
    m_client = std::make_unique<gloox::Client>(jid, password.toStdString(), port);
    m_client->registerConnectionListener(this);
    m_client->registerMessageHandler(this);
    m_client->disableRoster();
}

PlainXmpp::~PlainXmpp() {
    // The receive thread must have ended before the room goes, or a callback could still be using
    // it.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_room.reset();
}

bool PlainXmpp::connectAndWait(int timeoutMs) {
    clienttls::install(m_client.get());
    if (!m_client->connect(false)) {
        return false;
    }
    setTcpOption(*m_client, TCP_NODELAY);
    m_thread = std::thread([this] {
        // recv() waits at most 100000 microseconds, so a stop is noticed within about 0.1 s on a
        // silent connection.
        while (!m_stop && m_client->recv(100000) == gloox::ConnNoError) {
            // Linux does not keep quick ACK switched on, hence again after each read.
            setTcpOption(*m_client, TCP_QUICKACK);
        }
        m_client->disconnect();
    });
    return waitFor(m_connected, timeoutMs);
}

QString PlainXmpp::bareJid() const {
    return QString::fromStdString(m_client->jid().bare());
}

void PlainXmpp::sendChat(const QString& to, const std::string& body) {
    std::lock_guard<std::mutex> locker(m_sendLock);
    const std::string thread = "gloox" + m_client->getID();
    gloox::Message message(gloox::Message::Chat, gloox::JID(to.toStdString()), body, gloox::EmptyString,
                           thread);
    message.setID(m_client->getID());
    m_client->send(message);
}

bool PlainXmpp::joinRoom(const QString& roomJid, int timeoutMs) {
    m_room = std::make_unique<gloox::MUCRoom>(
        m_client.get(), gloox::JID((roomJid + QLatin1Char('/') + m_account).toStdString()), this, nullptr);
    m_room->join();
    return waitFor(m_inRoom, timeoutMs);
}

void PlainXmpp::sendToRoom(const std::string& body) {
    std::lock_guard<std::mutex> locker(m_sendLock);
    m_room->send(body);
}

void PlainXmpp::handleMessage(const gloox::Message& msg, gloox::MessageSession*) {
    if (onBody && !msg.body().empty()) {
        onBody(msg.body());
    }
}

void PlainXmpp::handleMUCParticipantPresence(gloox::MUCRoom*, const gloox::MUCRoomParticipant participant,
                                             const gloox::Presence&) {
    if (participant.flags & gloox::UserSelf) {
        m_inRoom = true;
    }
}

void PlainXmpp::handleMUCMessage(gloox::MUCRoom* room, const gloox::Message& msg, bool) {
    // A message with a delay stamp is room history, not a live arrival.
    if (msg.body().empty() || msg.when()) {
        return;
    }
    if (onBody) {
        onBody(msg.body());
    }
    const auto now = std::chrono::steady_clock::now();
    // An unset time means no request yet. With messages at 0, 0.4 and 1.2 s, the first and third
    // ask.
    if (m_askRoomInfo && (m_roomInfoAskedAt == std::chrono::steady_clock::time_point() ||
                          now - m_roomInfoAskedAt >= std::chrono::seconds(1))) {
        m_roomInfoAskedAt = now;
        std::lock_guard<std::mutex> locker(m_sendLock);
        room->getRoomInfo();
    }
}
