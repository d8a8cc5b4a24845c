/*
 * Creates an account on an XMPP server, blocking the calling thread for the whole connection.
 * registerToServer() builds the client and the registration object, runExchange() drives them, and
 * gloox calls back on the same thread: connected, fields received, account sent, result received.
 * The members hold the state of the exchange in progress, so only one may run at a time. The
 * outcome goes to the log, not to the caller.
 */
#include "im/register.h"
#include "im/logging.h"

#include <gloox/client.h>
#include <gloox/registration.h>
#include <QDebug>

#include "im/connectionerrortext.h"
#include "im/receiveloop.h"
#include "local/deploymentsettings.h"
#include "local/processwide.h"

Register* Register::m_instance = nullptr;
std::atomic<int> Register::m_serverPort{-1};

void Register::setServerPort(int port) {
    // Read when registerToServer() sets up its client, so a change takes effect from the next
    // exchange.
    m_serverPort = port;
}

Register* Register::getInstance() {
    return createOnce(m_instance, [] { return new Register(); });
}

Register::Register(QObject* parent) : QObject(parent) {}

// strServerName and strPort are only logged, and strPassword is not used: the account's password
// comes from the deployment settings. An empty address ends the call before anything is allocated.
void Register::registerToServer(QString strUserName, QString strPassword, QString strServerName,
                                QString strServerIP, QString strPort, QString strOid) {
    Q_UNUSED(strPassword)
    if (strServerIP.isEmpty()) {
        return;
    }
    m_pRegisterClient = new gloox::Client(strServerIP.toStdString());
    m_pRegisterClient->setPort(m_serverPort);
    qCDebug(lcIm).noquote() << "openfire注册参数 " << strServerIP << strUserName << strServerName << strPort
                            << strOid;
    m_pRegisterClient->disableRoster();
    m_pRegisterClient->registerConnectionListener(this);
    // Oid "12" and user "li" give the account "12pqli". Set before the loop starts, because
    // handleRegistrationFields() reads it from there.
    m_strAccount = strOid + QStringLiteral("pq") + strUserName;
    m_pRegistration = new gloox::Registration(m_pRegisterClient);
    m_pRegistration->registerRegistrationHandler(this);
    m_pRegisterClient->logInstance().registerLogHandler(gloox::LogLevelDebug, gloox::LogAreaAll, this);

    runExchange();

    // The registration object goes first: its destructor still unregisters itself from the client.
    delete m_pRegistration;
    m_pRegistration = nullptr;
    delete m_pRegisterClient;
    m_pRegisterClient = nullptr;
}

// The loop is local, so it is gone before registerToServer() deletes the client it points to.
void Register::runExchange() {
    // The same loop as the login connections, on this thread; a server that accepts and then stays
    // silent must not hold the caller forever.
    ReceiveLoop loop(m_pRegisterClient);
    if (!loop.run(registrationTimeoutMs)) {
        qCDebug(lcIm).noquote() << "Register::registerToServer 服务器无应答,注册已放弃";
    }
}

void Register::onConnect() {
    m_pRegistration->fetchRegistrationFields();
}

void Register::onDisconnect(gloox::ConnectionError e) {
    // A server refused for its TLS never sees the account: said in the log like a refused login.
    if (e == gloox::ConnTlsNotAvailable || e == gloox::ConnTlsFailed) {
        qCDebug(lcIm).noquote() << connectionerrortext::of(e);
    }
}

// With any status other than CertOk, false makes gloox drop the connection before the account is
// sent.
bool Register::onTLSConnect(const gloox::CertInfo& info) {
    return info.status == gloox::CertOk;
}

void Register::handleRegistrationFields(const gloox::JID& from, int fields, std::string instructions) {
    Q_UNUSED(from)
    Q_UNUSED(instructions)
    gloox::RegistrationFields values;
    values.username = m_strAccount.toStdString();
    values.password = deploymentsettings::registrationPassword().toStdString();
    m_pRegistration->createAccount(fields, values);
}

void Register::handleAlreadyRegistered(const gloox::JID& from) {
    Q_UNUSED(from)
}

// Disconnecting ends the receive loop, so registerToServer() returns without using up the time
// limit.
void Register::handleRegistrationResult(const gloox::JID& from, gloox::RegistrationResult regResult) {
    Q_UNUSED(from)
    m_pRegisterClient->disconnect();
    // Indexed by the numeric RegistrationResult, so the order must follow that enum. The null
    // entries 0 (success) and 1 log nothing; 2 logs the text about the existing name. Entry 3
    // consists of adjacent literals: a comma between them would shift every later text.
    static const char* const texts[] = {
        nullptr,
        nullptr,
        "Register::(账号注册,账号),409.存在用户名\n",
        "Register:: "
        "帐户清除：未注册的实体等待时间过长认证之前或执行除\n以外的任务注册后认证密码更改：服务器或服务不考虑"
        "通道足够安全以启用密码更改\n",
        "Register::RegistrationBadRequest\n",
        "Register::<帐户删除：发件人没有足够的取消注册的权限\n.",
        "Register::<帐户移除：发送移除的实体请求以前没有注册\n.",
        "Register::RegistrationUnexpectedRequest\n",
        "Register::密码更改：服务器或服务不允许密码更改\n .",
        "Register::资源限制：服务器或收件人缺少服务请求所需的系统资源\n",
        "Register::RegistrationUnknownError\n",
    };
    const int result = static_cast<int>(regResult);
    if (result >= 0 && result < static_cast<int>(sizeof texts / sizeof *texts) && texts[result]) {
        qCDebug(lcIm).noquote() << QString::fromUtf8(texts[result]);
    }
}

void Register::handleDataForm(const gloox::JID& from, const gloox::DataForm& form) {
    Q_UNUSED(from)
    Q_UNUSED(form)
}

void Register::handleOOB(const gloox::JID& from, const gloox::OOB& oob) {
    Q_UNUSED(from)
    Q_UNUSED(oob)
}

void Register::handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) {
    Q_UNUSED(level)
    Q_UNUSED(area)
    Q_UNUSED(message)
}
