/*
 * Records what a LoginServer signals, in plain public containers that a test compares afterwards
 * and empties between steps, and supplies the two status texts to compare with.
 */
#pragma once

#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVector>

#include "im/loginserver.h"

// The front end's view of LoginServer: its signals, delivered queued on the main thread as the
// front end gets them.
class ImSignals : public QObject {
public:
    // With this object as context the slots run in its thread, which needs a running event loop to
    // get signals from other threads, and the connections end with it.
    explicit ImSignals(LoginServer* server) {
        connect(server, &LoginServer::sigGetConReason, this,
                [this](const QString& reason) { reasons << reason; });
        connect(server, &LoginServer::sigGetLoginTime, this,
                [this](const QString& time, int userId) { loginTimes << qMakePair(time, userId); });
        connect(server, &LoginServer::sigGetHeartBeatCount, this, [this](int sent, int lost) {
            heartBeats << qMakePair(sent, lost);
            // Beats and reconnections share this list, so their order can be checked: 3 sent and 1
            // lost gives "beat 3 1".
            events << QStringLiteral("beat %1 %2").arg(sent).arg(lost);
        });
        connect(server, &LoginServer::sigAddReconnectionNum, this, [this] {
            ++reconnections;
            events << QStringLiteral("reconnect");
        });
    }
    void clear() {
        reasons.clear();
        loginTimes.clear();
        heartBeats.clear();
        events.clear();
        reconnections = 0;
    }

    QStringList reasons;
    QVector<QPair<QString, int>> loginTimes;
    QVector<QPair<int, int>> heartBeats;
    QStringList events;
    int reconnections = 0;
};

inline const QString connectedText() {
    return QStringLiteral("即时通讯服务连接成功");
}
inline const QString failedText() {
    return QStringLiteral("即时通讯服务连接失败");
}
