/*
 * Builds a temporary folder tree around a copy of the program and runs it there with its own home
 * folder. The constructor picks paths by layout and sets m_valid as its last step, so any earlier
 * failure leaves the object invalid. run() is start() plus a bounded wait, while start() and
 * stop() serve tests that act on the running program. Output is collected when the process ends,
 * with standard output and error merged.
 */
#include "support/programrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Creates missing parent folders first; a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

ProgramRunner::ProgramRunner(const QByteArray& frontEnd, Layout layout) {
    if (!m_root.isValid()) {
        return;
    }
    const QString root = m_root.path();
    QDir(root).mkpath(QStringLiteral("home/Documents"));
    QDir(root).mkpath(QStringLiteral("home/runtime"));
    // The XDG rules require the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(root + QStringLiteral("/home/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString qmlPath;
    if (layout == Layout::Delivered) {
        QDir(root).mkpath(QStringLiteral("bin"));
        m_program = root + QStringLiteral("/bin/brimlo_zelk");
        m_workingFolder = root;
        qmlPath = root + QStringLiteral("/Resources/qml/main.qml");
    } else {
        QDir(root).mkpath(QStringLiteral("a/b/c"));
        m_program = root + QStringLiteral("/a/b/brimlo_zelk");
        m_workingFolder = root + QStringLiteral("/a/b/c");
        qmlPath = root + QStringLiteral("/qml/main.qml");
    }
    // A copy, not a link: the program derives its folder from its own resolved path.
    const QString built = layout == Layout::Delivered ? QStringLiteral(BRIMLO_PROGRAM_PATH)
                                                      : QStringLiteral(BRIMLO_DEVELOPMENT_PROGRAM_PATH);
    if (!QFile::copy(built, m_program)) {
        return;
    }
    // Null and empty differ here: an empty but non-null text still writes an empty main.qml.
    if (!frontEnd.isNull() && !writeFile(qmlPath, frontEnd)) {
        return;
    }
    m_valid = true;
}

QString ProgramRunner::programFolder() const {
    return QFileInfo(m_program).absolutePath();
}

QProcessEnvironment ProgramRunner::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    // These two are defaults that let the program run without a display or graphics hardware;
    // values already set by the caller's environment stay.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    if (!env.contains(QStringLiteral("QT_QUICK_BACKEND"))) {
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    }
    // Applied last, so a test's assignment overrides everything above. The split is at the first
    // equals sign: "A=b=c" sets A to "b=c".
    for (const QString& assignment : m_environment) {
        const int equals = assignment.indexOf(QLatin1Char('='));
        env.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return env;
}

bool ProgramRunner::start(const QStringList& arguments) {
    // Output belongs to one run; the text of an earlier start is dropped here.
    m_output.clear();
    m_process.setProcessEnvironment(environment());
    m_process.setWorkingDirectory(m_workingFolder);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(m_program, arguments);
    return m_process.waitForStarted(10000);
}

void ProgramRunner::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Gives the program 5 seconds to end by itself before it is killed, then waits again so
        // that the process is gone before its output is read.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_output += m_process.readAll();
}

// Negative results tell the failures apart: -1001 did not start, -1000 ran out of time, -1002
// crashed. Otherwise the exit code is returned.
int ProgramRunner::run(const QStringList& arguments, int timeoutMs) {
    if (!start(arguments)) {
        return -1001;
    }
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        m_output += m_process.readAll();
        return -1000;
    }
    m_output += m_process.readAll();
    if (m_process.exitStatus() != QProcess::NormalExit) {
        return -1002;
    }
    // Exit codes arrive as 0..255; the program's -1 reads as 255.
    const int code = m_process.exitCode();
    return code == 255 ? -1 : code;
}
