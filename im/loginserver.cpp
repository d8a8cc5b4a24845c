/*
 * Keeps one XMPP connection current and lets other threads hand work to it. A login stores the
 * account data, disconnects the client being replaced, rebuilds the JID and builds a new client,
 * whose ReceiveLoop becomes m_currentLoop before its pool thread starts. The connection callbacks
 * then arrive from that loop, and onConnect starts the heartbeat unless one is already marked as
 * running. m_operationLock is held for a whole login and taken before m_stateLock, which is held
 * only briefly, so callbacks can read the state while a login is still in progress.
 */
#include "im/loginserver.h"
#include "im/logging.h"

#include <gloox/client.h>
#include <gloox/disco.h>
#include <gloox/gloox.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QProcess>
#include <QThread>

#include "im/clienttls.h"
#include "im/loginnumber.h"
#include "im/pooltask.h"
#include "im/receiveloop.h"
#include "local/processwide.h"

LoginServer* LoginServer::m_instance = nullptr;

LoginServer* LoginServer::getInstance() {
    return createOnce(m_instance, [] { return new LoginServer(); });
}

LoginServer::LoginServer(QObject* parent) : QObject(parent), m_pProcess(new QProcess(this)) {
    // Lets queued connections carry the client pointer of clientBuilt and clientConnected, which
    // may be emitted on other threads than the receiver's.
    qRegisterMetaType<gloox::Client*>();
    // The application waits for the global pool's tasks when it ends: the loops must end first.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &LoginServer::logoutServer);
    }
}

gloox::Client* LoginServer::getPLoginClient() {
    ReceiveLoop* loop = m_currentLoop.load();
    return loop ? loop->client() : nullptr;
}

bool LoginServer::runOnClientThread(gloox::Client* client, std::function<void(gloox::Client&)> action) {
    // Loaded once, so the test and the hand-over below use the same loop even if a relogin
    // replaces it meanwhile. The pointer stays usable because replaced loops are kept.
    ReceiveLoop* loop = m_currentLoop.load();
    if (client == nullptr || loop == nullptr || loop->client() != client) {
        return false;
    }
    if (ReceiveLoop::current() == loop) {
        action(*client);
    } else {
        // Here the true returned below means that the action was queued, not that it has run.
        loop->post(std::move(action));
    }
    return true;
}

bool LoginServer::runWithClient(gloox::Client* client, std::function<void(gloox::Client&)> action) {
    ReceiveLoop* loop = m_currentLoop.load();
    if (client == nullptr || loop == nullptr || loop->client() != client) {
        return false;
    }
    loop->runNowOrPost(std::move(action));
    return true;
}

gloox::JID LoginServer::getJid() const {
    std::lock_guard<std::mutex> locker(m_stateLock);
    return m_jid;
}

void LoginServer::setPSessionHandler(gloox::MessageSessionHandler* handler) {
    m_pSessionHandler = handler;
}

void LoginServer::loginSeverfunction(QString strUserName, QString strPasswd, QString strServerName,
                                     QString strServerIp, QString strPort, QString strOid) {
    // Refused before any lock or change, so an existing connection and its account data stay as
    // they are.
    if (strServerIp.isEmpty()) {
        return;
    }
    std::lock_guard<std::mutex> operation(m_operationLock);
    {
        std::lock_guard<std::mutex> locker(m_stateLock);
        m_bLoggedOut = false;
        // For example, strOid "12" and strUserName "34" give the account "12pq34".
        m_strAccount = strOid + QStringLiteral("pq") + strUserName;
    }
    qCDebug(lcIm).noquote() << "登录参数" << strOid << strUserName << strServerName << strServerIp << strPort;
    {
        std::lock_guard<std::mutex> locker(m_stateLock);
        m_strPasswd = strPasswd;
        m_strServerName = strServerName;
        m_strServerIp = strServerIp;
        m_strPort = strPort;
    }
    // One connection at a time: the client being replaced is disconnected, not destroyed.
    replaceCurrent();
    // Read before rebuildIdentity takes m_stateLock, so threads that want the state do not wait
    // for the settings file.
    const QString number = loginnumber::get();
    rebuildIdentity(number);
    {
        std::lock_guard<std::mutex> locker(m_stateLock);
        m_iUserId = strUserName.toInt();
    }
    buildClient(false);
    qCDebug(lcIm).noquote() << QStringLiteral("请求登录完成操作\n");
}

// Takes m_stateLock itself, which is not recursive, so the caller must not hold it. The account
// data must already be stored.
void LoginServer::rebuildIdentity(const QString& loginNumber) {
    std::lock_guard<std::mutex> locker(m_stateLock);
    m_strLoginTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The login number "00421337" gives the resource "PC00421337"; as the number is stored, it is
    // the same at the next login.
    m_strResource = QStringLiteral("PC") + loginNumber;
    gloox::JID jid((m_strAccount + QStringLiteral("@") + m_strServerName).toStdString());
    // Replaces the domain parsed from m_strServerName, so the finished JID carries m_strServerIp
    // as its server.
    jid.setServer(m_strServerIp.toStdString());
    jid.setResource(m_strResource.toStdString());
    m_jid = jid;
}

void LoginServer::buildClient(bool logCreation) {
    gloox::JID jid;
    std::string password;
    QString port;
    {
        // Copied out so that the lock is free again before connecting and before clientBuilt,
        // whose directly connected slots may call getJid.
        std::lock_guard<std::mutex> locker(m_stateLock);
        jid = m_jid;
        password = m_strPasswd.toStdString();
        port = m_strPort;
    }
    auto* client = new gloox::Client(jid, password);
    if (logCreation) {
        qCDebug(lcIm).noquote() << "发送心跳包总数2" << QString::fromStdString(jid.full()) << port;
    }
    client->setPort(port.toInt());
    client->setPresence(gloox::Presence::Available, 1, gloox::EmptyString);
    // The library wants its TLS implementation before the connect.
    clienttls::install(client);
    // With false the call does not stay in the library's own receive loop; reading is left to the
    // ReceiveLoop started at the end.
    client->connect(false);
    client->registerConnectionListener(this);
    client->disco()->setVersion("client", gloox::GLOOX_VERSION, "Windows");
    client->disco()->setIdentity("client", "bot", gloox::EmptyString);
    client->disco()->addFeature(gloox::XMLNS_CHAT_STATES);

    auto* loop = new ReceiveLoop(client);
    // The exchange publishes the new loop and yields the old one in a single step. The old one is
    // kept, not deleted, as another thread may have just loaded its pointer.
    if (ReceiveLoop* previous = m_currentLoop.exchange(loop)) {
        m_replacedLoops.append(previous);
    }
    emit clientBuilt(client);
    // Comes last: runOnClientThread and runWithClient refuse a client that is not current, so
    // callbacks from this loop need it published first.
    startThread(loop);
}

void LoginServer::startThread(ReceiveLoop* loop) {
    pooltask::startLongRunning([this, loop] {
        m_pReceiveThread = QThread::currentThread();
        loop->run();
    });
}

void LoginServer::onConnect() {
    QString loginTime;
    int userId = 0;
    {
        // Copied so that the signals below are emitted without the lock; a directly connected slot
        // may then call getJid.
        std::lock_guard<std::mutex> locker(m_stateLock);
        loginTime = m_strLoginTime;
        userId = m_iUserId;
    }
    qCDebug(lcIm).noquote() << "openfire登录成功" << userId;
    qCDebug(lcIm).noquote() << QStringLiteral("请求登录操作响应结果-登录成功\n");
    emit sigGetConReason(QStringLiteral("即时通讯服务连接成功"));
    emit sigGetLoginTime(loginTime, userId);
    bool startHeartBeat = false;
    {
        // Together with the loop's own test, so a loop that is just ending is never mistaken for a running
        // one. A connection that completes after a logout is being disconnected: it keeps no heartbeat.
        std::lock_guard<std::mutex> locker(m_stateLock);
        if (!m_bLoggedOut) {
            m_bLoggedIn = true;
            // After a relogin the marker can still be "start" because the heartbeat loop survived
            // it; no second loop is started then.
            if (m_strHeartBeatMarker != QLatin1String("start")) {
                m_strHeartBeatMarker = QStringLiteral("start");
                startHeartBeat = true;
            }
        }
    }
    if (startHeartBeat) {
        pooltask::startLongRunning([this] { heartBeatThread(); });
    }
    // Names the client whose loop is making this call, which getPLoginClient might not return if
    // it has just been replaced. Outside a receive loop nothing is emitted.
    if (ReceiveLoop* loop = ReceiveLoop::current()) {
        emit clientConnected(loop->client());
    }
}

bool LoginServer::onTLSConnect(const gloox::CertInfo& info) {
    // The status is a set of flags and CertOk means none is set, so a single certificate problem,
    // such as an expired date, makes this false and the library drops the connection.
    return info.status == gloox::CertOk;
}

void LoginServer::onStreamEvent(gloox::StreamEvent event) {
    static const char* const texts[] = {
        "LoginServer::onStreamEvent: 客户端即将启动连接.",
        "LoginServer::onStreamEvent: 客户端即将谈判加密.",
        "LoginServer::onStreamEvent: 客户端即将协商压缩.",
        "LoginServer::onStreamEvent: 客户端即将进行身份验证.",
        "LoginServer::onStreamEvent: 客户端即将创建一个会话.",
        "LoginServer::onStreamEvent: 客户端即将绑定资源到流.",
        "LoginServer::onStreamEvent: 客户端即将请求流管理.",
        "LoginServer::onStreamEvent: 客户端即将通过流管理请求恢复.",
        "LoginServer::onStreamEvent: 流已成功通过流管理恢复.",
        "LoginServer::onStreamEvent: 尝试启用流管理失败,这并不重要.",
        "LoginServer::onStreamEvent: 尝试通过Stream Management恢复中止的会话失败,这并不重要.",
        nullptr,
        "LoginServer::onStreamEvent: 客户即将登录登记簿.",
        "LoginServer::onStreamEvent: 登录阶段完成.",
    };
    const int number = static_cast<int>(event);
    qCDebug(lcIm).noquote() << "LoginServer onTLSConnect:" << number;
    // The table is indexed by the event's number, so its order matters. It holds 14 entries:
    // number 11 has a null text and 14 lies past the end, and both log just the number.
    if (number >= 0 && number < static_cast<int>(sizeof texts / sizeof *texts) && texts[number]) {
        qCDebug(lcIm).noquote() << QString::fromUtf8(texts[number]);
    }
}

void LoginServer::startExe(QString strExe, QString strFilePath) {
    // There is one QProcess for all calls, so a request made while the earlier program is starting
    // or running is dropped.
    if (m_pProcess->state() != QProcess::NotRunning) {
        return;
    }
    // The path is a single list element, so spaces in it do not split it into several arguments.
    m_pProcess->start(strExe, {strFilePath}, QIODevice::ReadWrite);
}
