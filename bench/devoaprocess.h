#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace benchsupport {

// The development OA server of the build tree as a child process with demo accounts and its data below
// folder, logged in as one of the demo users.
class DevOaProcess {
public:
    DevOaProcess(QString program, QString folder);
    ~DevOaProcess();
    DevOaProcess(const DevOaProcess&) = delete;
    DevOaProcess& operator=(const DevOaProcess&) = delete;

    // Starts the server and logs in; false with a reason on standard error when something fails.
    bool start();
    QString baseUrl() const { return m_baseUrl; }
    QByteArray session() const { return m_session; }
    QString storedFilesFolder() const { return m_folder + QStringLiteral("/data/files"); }
    qint64 pid() const { return m_process.processId(); }

private:
    bool makeAccounts();
    bool waitForPort();
    bool logIn();

    QString m_program;
    QString m_folder;
    QString m_login;
    QString m_password;
    QString m_baseUrl;
    QByteArray m_session;
    QProcess m_process;
};

}  // namespace benchsupport
