#pragma once

#include <gloox/eventhandler.h>
#include <QObject>
#include <atomic>

// Counts the heartbeat pings that are still waiting for their answer. Answers arrive on the receive
// thread, pings are counted on the heartbeat thread.
class HeartEventHandler : public QObject, public gloox::EventHandler {
    Q_OBJECT
public:
    explicit HeartEventHandler(QObject* parent = nullptr);

    void handleEvent(const gloox::Event& event) override;

    void increaceHeartBeatCount();
    // Never goes below 0.
    void decreaceHeartBeatCount();
    void resetHeartBeatCount();
    int heartBeatCount() const;

private:
    std::atomic<int> m_iHeartBeatCount{0};
};
