#pragma once

#include <gloox/connectionlistener.h>
#include <gloox/loghandler.h>
#include <gloox/registrationhandler.h>
#include <QObject>
#include <QString>
#include <atomic>

namespace gloox {
class Client;
class Registration;
}  // namespace gloox

// Creates IM accounts by in-band registration over a connection of its own, on the caller's thread.
class Register : public QObject,
                 public gloox::RegistrationHandler,
                 public gloox::ConnectionListener,
                 public gloox::LogHandler {
    Q_OBJECT
public:
    static Register* getInstance();

    // Returns when the exchange has ended, at the latest after registrationTimeoutMs.
    Q_INVOKABLE void registerToServer(QString strUserName, QString strPassword, QString strServerName,
                                      QString strServerIP, QString strPort, QString strOid);

    void handleRegistrationFields(const gloox::JID& from, int fields, std::string instructions) override;
    void handleAlreadyRegistered(const gloox::JID& from) override;
    void handleRegistrationResult(const gloox::JID& from, gloox::RegistrationResult regResult) override;
    void handleDataForm(const gloox::JID& from, const gloox::DataForm& form) override;
    void handleOOB(const gloox::JID& from, const gloox::OOB& oob) override;

    void onConnect() override;
    void onDisconnect(gloox::ConnectionError e) override;
    bool onTLSConnect(const gloox::CertInfo& info) override;

    void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) override;

    static constexpr int registrationTimeoutMs = 15000;

    // The port the exchange goes to, whatever registerToServer is given. -1 (the default): the XMPP
    // default, from the server's SRV record or 5222. Tests give their own server's port.
    static void setServerPort(int port);

private:
    explicit Register(QObject* parent = nullptr);
    void runExchange();

    static Register* m_instance;
    static std::atomic<int> m_serverPort;

    gloox::Registration* m_pRegistration = nullptr;
    gloox::Client* m_pRegisterClient = nullptr;
    QString m_strAccount;
};
