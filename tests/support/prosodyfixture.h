#pragma once

#include <sys/types.h>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

// A throwaway XMPP server for tests: its own temporary folder, test CA and server certificate
// (IP address 127.0.0.1 as subject alternative name), one virtual host "127.0.0.1" with the
// conference component "conference.127.0.0.1", in-band registration and ping, TLS required.
// The server is a child of the test process and dies with it.
class ProsodyFixture {
public:
    ProsodyFixture();
    ~ProsodyFixture();
    ProsodyFixture(const ProsodyFixture&) = delete;
    ProsodyFixture& operator=(const ProsodyFixture&) = delete;

    // Starts the server on the given port, or on a free one for 0. On success the client's
    // environment points at it (see applyToEnvironment). A busy port fails with lastError() "port busy".
    bool start(quint16 port = 0);
    // SIGTERM, then waits for the server to end.
    void stop();
    // SIGKILL, then reaps it.
    void kill();
    // Same port, same accounts.
    bool restart();
    bool isRunning() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    quint16 port() const { return m_port; }
    QString caFile() const;
    QString domain() const { return QStringLiteral("127.0.0.1"); }
    QString conferenceHost() const { return QStringLiteral("conference.127.0.0.1"); }
    QString folder() const;
    QString lastError() const { return m_lastError; }
    // The server's own log, for diagnostics.
    QString serverLog() const;

    // Privacy lists (with which a client can be invisible) are on unless switched off before start().
    void setPrivacyLists(bool on) { m_privacyLists = on; }

    // Creates an account on the running server's host (works while it runs).
    bool createAccount(const QString& user, const QString& password);

    // BRIMLO_IM_CA_FILE, BRIMLO_XMPP_DOMAIN and BRIMLO_CONFERENCE_HOST for this process.
    void applyToEnvironment() const;

    // True when nothing listens on 127.0.0.1:port.
    static bool portIsFree(quint16 port);
    static quint16 freePort();

private:
    bool prepareFolder();
    bool makeCertificates();
    bool writeConfig();
    bool launch();
    bool waitUntilListening();
    void reap(int signal);
    QStringList environmentForServer() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_prepared = false;
    quint16 m_port = 0;
    pid_t m_pid = 0;
    bool m_privacyLists = true;
    QString m_lastError;
};
