/*
 * Passes opening requests to Qt and, on Unix other than macOS, asks a command-line tool whether a
 * file type has a default program. Callers reach it through current(), which prefers an installed
 * replacement.
 */
#include "local/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {
Desktop* installed = nullptr;
}

bool Desktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// Blocks the caller while the tool runs, for up to about three seconds. Whenever no answer can be
// had, the result is true, so that a file is not refused for lack of a tool.
bool Desktop::hasHandlerFor(const QString& path) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (QFileInfo(path).isDir()) {
        return true;
    }
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    // The freedesktop tools answer with the default program's entry, or nothing when there is none.
    QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    QStringList arguments{QStringLiteral("query"), QStringLiteral("default"), type};
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("gio"));
        arguments = QStringList{QStringLiteral("mime"), type};
    }
    if (program.isEmpty()) {
        return true;
    }
    QProcess query;
    query.start(program, arguments);
    // Also false when the tool could not be started. After a timeout the process is killed and
    // waited for, since a QProcess should not be destroyed while still running.
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    const QString answer = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    // The first argument tells which tool ran: "mime" is gio, "query" is xdg-mime. gio can print
    // text even without a default program, so its answer must name a .desktop entry.
    if (arguments.first() == QLatin1String("mime")) {
        return query.exitCode() == 0 && answer.contains(QLatin1String(".desktop"));
    }
    return query.exitCode() == 0 && !answer.isEmpty();
#else
    Q_UNUSED(path)
    return true;
#endif
}

Desktop& Desktop::current() {
    static Desktop real;
    return installed ? *installed : real;
}

void Desktop::install(Desktop* replacement) {
    // The replacement must stay alive until another install() call takes it out of use.
    installed = replacement;
}
