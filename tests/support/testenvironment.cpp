#include "support/testenvironment.h"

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

}  // namespace

void prepare() {
    if (folder) {
        return;
    }
    folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/brimlo-test-XXXXXX"));
    folder->setAutoRemove(qEnvironmentVariableIsEmpty("BRIMLO_KEEP_TEST_HOME"));
    const QString root = folder->path();
    for (const char* sub : {"Documents", "runtime", "cache", "data", "config"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    const QByteArray display = qgetenv(qgetenv("BRIMLO_TEST_SCREEN") == "small" ? "BRIMLO_TEST_SMALL_DISPLAY"
                                                                                : "BRIMLO_TEST_DISPLAY");
    if (qgetenv("BRIMLO_TEST_PLATFORM") == "xcb" && !display.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display);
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
