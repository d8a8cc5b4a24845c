#pragma once

// Shared set-up of the fuzz targets: one application object, a private HOME and temporary folder
// (shared-memory names derive from files there), and no log output slowing the runs down.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

inline void ignoreMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

inline void initialise() {
    static QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TMPDIR", QFile::encodeName(home.path()));
    QDir(home.path()).mkpath(QStringLiteral("Documents/brimlo_zelk"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's network threads must not see the application go away at exit.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    qInstallMessageHandler(ignoreMessages);
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// The input read as UTF-8 text: invalid sequences become replacement characters, NULs stay.
inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
}

}  // namespace fuzzsupport
