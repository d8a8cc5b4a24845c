#pragma once

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/jid.h>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

#include "im/clientmetatype.h"
#include "im/heartbeat.h"

class QProcess;
class QThread;
class ReceiveLoop;

namespace gloox {
class MessageSessionHandler;
}

// The one XMPP connection of the program: login, receive loop, stream events, heartbeat and
// relogin, logout. Every client it ever built stays alive (disconnected) until the program ends,
// so a thread that still holds an old client never holds a dangling one.
class LoginServer : public QObject, public gloox::ConnectionListener {
    Q_OBJECT
public:
    static LoginServer* getInstance();

    Q_INVOKABLE void loginSeverfunction(QString strUserName, QString strPasswd, QString strServerName,
                                        QString strServerIp, QString strPort, QString strOid);
    Q_INVOKABLE void reloginSever();
    Q_INVOKABLE void logoutServer();
    Q_INVOKABLE void startExe(QString strExe, QString strFilePath);

    // The current client, or null before the first login.
    Q_INVOKABLE gloox::Client* getPLoginClient();
    gloox::JID getJid() const;
    void setPSessionHandler(gloox::MessageSessionHandler* handler);
    // Runs action on the receive thread of client (at once when called there), which drives the client
    // unless runWithClient holds it. Nothing runs, and false is returned, unless client is the current one.
    bool runOnClientThread(gloox::Client* client, std::function<void(gloox::Client&)> action);
    // Like runOnClientThread, but runs action at once on the calling thread (holding the client's lock)
    // while the receive thread waits and has no earlier work queued: no wake-up of that thread per call.
    // For short work that never waits for the receive thread, such as sending one stanza.
    bool runWithClient(gloox::Client* client, std::function<void(gloox::Client&)> action);

    // Set when an OA web window closes; read and cleared by the front end. Main thread only.
    bool windowClosed() const { return m_bWindowClosed; }
    void setWindowClosed(bool bClosed) { m_bWindowClosed = bClosed; }

    // The heartbeat loop, on a pool thread: 0 when it ended, -1 when there was no client.
    int heartBeatThread() { return m_heartbeat.run(); }
    // The pause between heartbeat cycles (Heartbeat::defaultIntervalMs unless a test changes it).
    void setHeartBeatIntervalMs(int intervalMs) { m_heartbeat.setIntervalMs(intervalMs); }
    int heartBeatIntervalMs() const { return m_heartbeat.intervalMs(); }

    // gloox::ConnectionListener, called on the receive thread (onDisconnect also on others).
    void onConnect() override;
    void onDisconnect(gloox::ConnectionError e) override;
    bool onTLSConnect(const gloox::CertInfo& info) override;
    void onStreamEvent(gloox::StreamEvent event) override;

    static constexpr int replacedClientWaitMs = 2000;

signals:
    void sigGetConReason(QString strReason);
    void sigGetLoginTime(QString strTime, int iUserId);
    void sigGetHeartBeatCount(int iHeartBeatCount, int iloseHeartBeat);
    void sigAddReconnectionNum();
    // For the back end: a client has finished logging in (emitted on its receive thread).
    void clientConnected(gloox::Client* client);
    // For the back end: a new client is the current one, before its receive loop starts (emitted on the
    // thread that built it). Connect directly to take it before anything arrives for it.
    void clientBuilt(gloox::Client* client);

private:
    explicit LoginServer(QObject* parent = nullptr);

    // Builds, connects and publishes a new client for the stored identity; caller holds m_operationLock.
    void buildClient(bool logCreation);
    // The relogin itself; caller holds m_operationLock.
    void relogin();
    // The heartbeat's relogin: refused (false) once the user has logged out.
    bool reloginUnlessLoggedOut();
    void rebuildIdentity(const QString& loginNumber);
    void startThread(ReceiveLoop* loop);
    void disconnectCurrent();
    // Disconnects the current client and waits (bounded) until its loop has ended.
    void replaceCurrent();
    friend class Heartbeat;
    // Tested before every heartbeat cycle: false (the loop ends) once the logged-in flag is clear.
    bool startHeartBeatCycle();
    void endHeartBeat();

    static LoginServer* m_instance;

    bool m_bWindowClosed = false;
    gloox::MessageSessionHandler* m_pSessionHandler = nullptr;
    std::atomic<bool> m_bLoggedIn{false};
    std::atomic<ReceiveLoop*> m_currentLoop{nullptr};
    QList<ReceiveLoop*> m_replacedLoops;  // kept for the program's life; guarded by m_operationLock

    // Login, relogin and logout run one at a time, whichever thread calls them.
    std::mutex m_operationLock;
    // The user's last request was a logout. Written under m_operationLock and m_stateLock, read under either.
    bool m_bLoggedOut = false;

    // Guards the account data, the identity and the heartbeat marker, which several threads read.
    mutable std::mutex m_stateLock;
    gloox::JID m_jid;
    QString m_strAccount;
    QString m_strPasswd;
    QString m_strServerName;
    QString m_strServerIp;
    QString m_strPort;
    QString m_strLoginTime;
    QString m_strResource;
    QString m_strHeartBeatMarker;
    int m_iUserId = 0;

    std::atomic<QThread*> m_pReceiveThread{nullptr};
    QProcess* m_pProcess;
    Heartbeat m_heartbeat{*this};
};
