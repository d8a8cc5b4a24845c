/*
 * Keeps the count of unanswered pings, which the heartbeat loop raises and resets and a PingPong
 * event lowers.
 */
#include "im/hearteventhandler.h"

#include <gloox/event.h>

HeartEventHandler::HeartEventHandler(QObject* parent) : QObject(parent) {}

void HeartEventHandler::handleEvent(const gloox::Event& event) {
    // An error answer counts as no answer.
    if (event.eventType() == gloox::Event::PingPong) {
        decreaceHeartBeatCount();
    }
}

void HeartEventHandler::increaceHeartBeatCount() {
    ++m_iHeartBeatCount;
}

void HeartEventHandler::decreaceHeartBeatCount() {
    // A failed exchange reloads count, so a reset that slips in after the load ends the loop at 0
    // instead of being overwritten.
    int count = m_iHeartBeatCount.load();
    while (count > 0 && !m_iHeartBeatCount.compare_exchange_weak(count, count - 1)) {
    }
}

void HeartEventHandler::resetHeartBeatCount() {
    m_iHeartBeatCount = 0;
}

int HeartEventHandler::heartBeatCount() const {
    return m_iHeartBeatCount;
}
