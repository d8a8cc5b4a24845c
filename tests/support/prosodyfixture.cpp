/*
 * Runs a real Prosody server as a child process, with its configuration, certificates and data in
 * a temporary folder. start() prepares that folder once, settles the port, launches the server,
 * waits until it accepts connections and then publishes its settings in the environment for the
 * client under test. m_pid is the shared state: positive while there is a child still to be
 * reaped, and 0 after that. Accounts are added through prosodyctl, which gets the same
 * configuration and environment as the server.
 */
#include "support/prosodyfixture.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <vector>

extern char** environ;

namespace {

// Runs a helper program to its end, with the given entries added to the inherited environment. A
// program that cannot start, takes over 30 seconds, crashes or exits with a non-zero code counts
// as failed, and its output is then logged.
bool run(const QString& program, const QStringList& arguments, const QString& workingFolder,
         const QStringList& environment = {}) {
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment) {
            const int split = entry.indexOf(QLatin1Char('='));
            env.insert(entry.left(split), entry.mid(split + 1));
        }
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:" << process.readAll();
        return false;
    }
    return true;
}

}  // namespace

ProsodyFixture::ProsodyFixture() = default;

ProsodyFixture::~ProsodyFixture() {
    kill();
}

QString ProsodyFixture::folder() const {
    return m_dir ? m_dir->path() : QString();
}

QString ProsodyFixture::caFile() const {
    return folder() + QStringLiteral("/certs/ca.crt");
}

QString ProsodyFixture::serverLog() const {
    QFile file(folder() + QStringLiteral("/prosody.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Tests the port by listening on it; the probe closes on return, which leaves the port to the
// server.
bool ProsodyFixture::portIsFree(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

quint16 ProsodyFixture::freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool ProsodyFixture::start(quint16 port) {
    if (isRunning()) {
        m_lastError = QStringLiteral("already running");
        return false;
    }
    if (!prepareFolder()) {
        return false;
    }
    if (port != 0 && !portIsFree(port)) {
        m_lastError = QStringLiteral("port busy");
        return false;
    }
    m_port = port != 0 ? port : freePort();
    if (m_port == 0) {
        m_lastError = QStringLiteral("no free port");
        return false;
    }
    // A server that was launched but never listened is killed here, so a failed start leaves no
    // child behind. If it ended by itself, m_pid is already 0 and kill() does nothing.
    if (!launch() || !waitUntilListening()) {
        kill();
        return false;
    }
    applyToEnvironment();
    return true;
}

bool ProsodyFixture::restart() {
    // Passing the old port on keeps the address clients already know. The folder is kept too, so
    // the certificates stay the same.
    const quint16 samePort = m_port;
    stop();
    return start(samePort);
}

void ProsodyFixture::stop() {
    reap(SIGTERM);
}

void ProsodyFixture::kill() {
    reap(SIGKILL);
}

void ProsodyFixture::reap(int signal) {
    // Besides there being nothing to reap, a pid of 0 would make the system call signal the test's
    // own process group.
    if (m_pid <= 0) {
        return;
    }
    ::kill(m_pid, signal);
    int status = 0;
    if (signal == SIGTERM) {
        // A clean shutdown takes 1-2 s; do not wait forever for it.
        QDeadlineTimer deadline(10000);
        // With WNOHANG, waitpid returns 0 while the child still runs; any other result ends the
        // loop.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                ::kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            QThread::msleep(20);
        }
    } else {
        // SIGKILL cannot be caught, so a wait without a deadline is enough. Without waitpid the
        // child would remain as a zombie.
        waitpid(m_pid, &status, 0);
    }
    // The system may give the number to another process from now on, so it must not be signalled
    // again.
    m_pid = 0;
}

bool ProsodyFixture::prepareFolder() {
    // Later starts reuse the folder. After a failed preparation the flag stays false, and the next
    // attempt begins with a new folder.
    if (m_prepared) {
        return true;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brimlo-xmpp-XXXXXX"));
    if (!m_dir->isValid()) {
        m_lastError = QStringLiteral("no temporary folder");
        return false;
    }
    // Setting BRIMLO_KEEP_TEST_HOME to a non-empty value keeps the folder for inspection after the
    // test.
    m_dir->setAutoRemove(qEnvironmentVariableIsEmpty("BRIMLO_KEEP_TEST_HOME"));
    QDir(folder()).mkpath(QStringLiteral("certs"));
    QDir(folder()).mkpath(QStringLiteral("data"));
    m_prepared = makeCertificates() && writeConfig();
    return m_prepared;
}

bool ProsodyFixture::makeCertificates() {
    const QString certs = folder() + QStringLiteral("/certs");
    QFile extensions(certs + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        m_lastError = QStringLiteral("cannot write certificate extensions");
        return false;
    }
    // The subjectAltName carries the address as an IP entry, because clients reach the server by
    // address and not by a host name.
    extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    const QString openssl = QStringLiteral("openssl");
    // Each step needs the files of those before it: the test CA, then the server's key and
    // request, then the certificate signed by that CA. The first failure skips the rest. The keys
    // have no passphrase (-nodes), so nothing has to ask for one.
    const bool made =
        run(openssl,
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days",
             "2", "-subj", "/CN=Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"},
            certs) &&
        run(openssl,
            {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
             "/CN=127.0.0.1"},
            certs) &&
        run(openssl,
            {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
             "-out", "server.crt", "-days", "2", "-extfile", "server.ext"},
            certs);
    if (!made) {
        m_lastError = QStringLiteral("openssl failed");
    }
    return made;
}

bool ProsodyFixture::writeConfig() {
    // The demo's server configuration, without keeping messages for users who are offline.
    if (!QFile::copy(QStringLiteral(BRIMLO_SOURCE_DIR "/scripts/prosody.cfg.lua"),
                     folder() + QStringLiteral("/prosody.cfg.lua"))) {
        m_lastError = QStringLiteral("cannot write the server configuration");
        return false;
    }
    return true;
}

QStringList ProsodyFixture::environmentForServer() const {
    return {QStringLiteral("BRIMLO_PROSODY_DIR=") + folder(),
            QStringLiteral("BRIMLO_PROSODY_PORT=%1").arg(m_port),
            QStringLiteral("BRIMLO_PROSODY_PRIVACY=%1").arg(m_privacyLists ? 1 : 0)};
}

bool ProsodyFixture::launch() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("prosody"));
    if (program.isEmpty()) {
        m_lastError = QStringLiteral("prosody not installed");
        return false;
    }
    // Everything the child needs is prepared before fork: only exec-safe calls happen after it.
    QByteArray programPath = QFile::encodeName(program);
    QByteArray configPath = QFile::encodeName(folder() + QStringLiteral("/prosody.cfg.lua"));
    const QByteArray outputPath = QFile::encodeName(folder() + QStringLiteral("/prosody.out"));
    std::vector<QByteArray> environment;
    for (char** entry = environ; *entry; ++entry) {
        // Inherited entries with this 15-character prefix are left out, so the ones added below
        // are not duplicates of older values.
        if (qstrncmp(*entry, "BRIMLO_PROSODY_", 15) != 0) {
            environment.emplace_back(*entry);
        }
    }
    for (const QString& entry : environmentForServer()) {
        environment.push_back(QFile::encodeName(entry));
    }
    // Holds pointers into the strings of environment, so that vector must be complete before this
    // loop and unchanged until execve. The null pointer marks the end of the list.
    std::vector<char*> envp;
    for (QByteArray& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    QByteArray flagForeground("-F"), flagConfig("--config");
    char* argv[] = {programPath.data(), flagForeground.data(), flagConfig.data(), configPath.data(), nullptr};
    // O_APPEND keeps the output of earlier starts in the file. O_CLOEXEC closes this descriptor at
    // exec, while the copies made by dup2 stay open as the server's output.
    const int output = ::open(outputPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        m_lastError = QStringLiteral("fork failed");
        if (output >= 0) {
            ::close(output);
        }
        return false;
    }
    if (pid == 0) {
        // Has the kernel kill the server when the thread that forked it ends, even if the test
        // crashes. start() therefore belongs on a thread that outlives the server's use.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before prctl took effect, in which case no signal would come;
        // a changed parent id reveals that.
        if (getppid() != parent) {
            _exit(127);
        }
        // A session of its own keeps terminal signals such as Ctrl+C from reaching the server
        // directly.
        setsid();
        if (output >= 0) {
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
        }
        execve(argv[0], argv, envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
        // from the test process; waitUntilListening() then sees the child as ended.
        _exit(127);
    }
    if (output >= 0) {
        ::close(output);
    }
    m_pid = pid;
    return true;
}

bool ProsodyFixture::waitUntilListening() {
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        int status = 0;
        // Looks for an ended child before probing, so a failed start is reported at once and not
        // after 15 seconds. This call has already reaped it, hence the reset of m_pid.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            m_lastError = QStringLiteral("prosody ended at start-up, see %1/prosody.out").arg(folder());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200)) {
            return true;
        }
        // A refused connection returns at once, so the pause keeps the loop from spinning.
        QThread::msleep(30);
    }
    m_lastError = QStringLiteral("prosody does not listen on port %1").arg(m_port);
    return false;
}

bool ProsodyFixture::createAccount(const QString& user, const QString& password) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("prosodyctl"));
    // Needs the prepared folder with its configuration; whether the server is running is not
    // checked.
    if (program.isEmpty() || !m_prepared) {
        return false;
    }
    return run(program,
               {QStringLiteral("--config"), folder() + QStringLiteral("/prosody.cfg.lua"),
                QStringLiteral("register"), user, domain(), password},
               folder(), environmentForServer());
}

void ProsodyFixture::applyToEnvironment() const {
    // Changes the test process's own environment, so code that reads these variables must do so
    // after a successful start().
    qputenv("BRIMLO_IM_CA_FILE", QFile::encodeName(caFile()));
    qputenv("BRIMLO_XMPP_DOMAIN", domain().toUtf8());
    qputenv("BRIMLO_CONFERENCE_HOST", conferenceHost().toUtf8());
}
