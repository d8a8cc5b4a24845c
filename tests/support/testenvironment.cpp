#include "support/testenvironment.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testenv {
namespace {

QTemporaryDir* folder = nullptr;

void setIfUnset(const char* name, const QByteArray& value) {
    if (qEnvironmentVariableIsEmpty(name)) {
        qputenv(name, value);
    }
}

pid_t displayServer = 0;

void stopDisplayServer() {
    if (displayServer > 0) {
        kill(displayServer, SIGTERM);
        waitpid(displayServer, nullptr, 0);
        displayServer = 0;
    }
}

// An X server of this process's own ("" when none starts). Windows of tests running at the same time on one
// display take the keyboard focus from each other, so that shortcuts and Esc reach no one, and show in each
// other's screen grabs. The server ends with the process, also when the process is killed.
QByteArray startDisplayServer(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) {
        return QByteArray();
    }
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const QByteArray fd = QByteArray::number(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return QByteArray();
    }
    displayServer = pid;
    atexit(stopDisplayServer);
    // It writes its display number and a line break once it accepts clients.
    QByteArray number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (number.size() < 8 && poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (c != '\n' || number.isEmpty()) {
        stopDisplayServer();
        return QByteArray();
    }
    return ':' + number;
}

}  // namespace

void prepare() {
    if (folder) {
        return;
    }
    folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/brimlo-test-XXXXXX"));
    folder->setAutoRemove(qEnvironmentVariableIsEmpty("BRIMLO_KEEP_TEST_HOME"));
    const QString root = folder->path();
    for (const char* sub : {"Documents", "runtime", "cache", "data", "config", "tmp"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    // Shared memory and system semaphores are named after files in the temporary folder: with one of its
    // own, the machine's list of logged-in accounts belongs to this process and the programs it starts,
    // not to every test and demo running at the same time.
    qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
    if (qgetenv("BRIMLO_TEST_PLATFORM") == "xcb") {
        const bool small = qgetenv("BRIMLO_TEST_SCREEN") == "small";
        QByteArray display = startDisplayServer(small ? "800x600x24" : "1280x1024x24");
        if (display.isEmpty()) {
            display = qgetenv(small ? "BRIMLO_TEST_SMALL_DISPLAY" : "BRIMLO_TEST_DISPLAY");
        }
        if (!display.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", display);
        }
    }
    setIfUnset("QT_QPA_PLATFORM", "offscreen");
    setIfUnset("QT_QUICK_BACKEND", "software");
    // Chromium refuses to run as root with its sandbox; users never run the client as root.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (folder->autoRemove()) {
        atexit([] { delete folder; });
    } else {
        fprintf(stderr, "test HOME kept at %s\n", qPrintable(root));
    }
}

bool hasDisplay() {
    return qgetenv("QT_QPA_PLATFORM") == "xcb";
}

QString home() {
    return folder ? folder->path() : QString();
}

QString documentsFolder() {
    return home() + QStringLiteral("/Documents");
}

QString dataFolder() {
    return documentsFolder() + QStringLiteral("/brimlo_zelk");
}

}  // namespace testenv
