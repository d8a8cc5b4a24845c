/*
 * Puts the user's settings file in place at start-up and reads and writes single values in it.
 * IsIniPath() should run before the first write, since a file created by a write would stop the
 * older settings from being copied in.
 */
#include "local/fileio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSharedMemory>

#include "local/datapaths.h"
#include "local/dialogs.h"
#include "local/inifilevalues.h"

// The shared memory gets no parent, so the destructor can decide whether it dies with this object.
FileIo::FileIo(QObject* parent)
    : QObject(parent), shareMemory(new QSharedMemory()), soundPlayer(nullptr), playerProcess(this) {}

FileIo::~FileIo() {
    QCoreApplication* application = QCoreApplication::instance();
    if (shareMemory->isAttached() && application) {
        // The account list outlives this object but not the program: the application object detaches
        // it at exit, which removes the segment when no other copy holds it.
        shareMemory->moveToThread(application->thread());
        // Parent and child must live in the same thread, hence the move first; the move in turn
        // requires that the object has no parent yet.
        shareMemory->setParent(application);
    } else if (!shareMemory->isAttached()) {
        delete shareMemory;
    }
}

void FileIo::IsIniPath() {
    const QString dataFolder = datapaths::dataFolder();
    if (!QFileInfo::exists(dataFolder)) {
        QDir().mkdir(dataFolder);
    }
    const QString programCopy = QCoreApplication::applicationDirPath() + QStringLiteral("/setting.ini");
    const QString userFile = datapaths::userSettingsFile();
    const QString oldCopy = datapaths::documentsFolder() + QStringLiteral("/setting.ini");

    // An existing user file is never overwritten. Otherwise the copy beside the program is tried
    // first, then the one directly in the documents folder.
    if (QFileInfo(userFile).isFile()) {
        return;
    }
    if (QFileInfo(programCopy).isFile() && !QFileInfo::exists(userFile)) {
        if (!QFile::copy(programCopy, userFile)) {
            Dialogs::current().about(nullptr, QStringLiteral("错误提示"),
                                     QStringLiteral("恢复原有配置失败1，请重新设置网络环境"));
        }
    }
    // Checks userFile again: after a successful first copy this step is skipped, after a failed
    // one it is the second chance.
    if (QFileInfo(oldCopy).isFile() && !QFileInfo::exists(userFile)) {
        if (!QFile::copy(oldCopy, userFile)) {
            Dialogs::current().about(nullptr, QStringLiteral("错误提示"),
                                     QStringLiteral("恢复原有配置失败2，请重新设置网络环境"));
        }
    }
}

void FileIo::writeIniFile(QString strGroup, QString strKey, QString strValue) {
    {
        // The inner block destroys settings, which writes the value to disk, before forget() is
        // called for the file.
        QSettings settings(datapaths::userSettingsFile(), QSettings::IniFormat);
        settings.beginGroup(strGroup);
        settings.setValue(strKey, strValue);
        settings.endGroup();
    }
    inifilevalues::forget(datapaths::userSettingsFile());
}

QString FileIo::readIniFile(QString strGroup, QString strKey) {
    QSettings settings(datapaths::userSettingsFile(), QSettings::IniFormat);
    settings.beginGroup(strGroup);
    // A missing key gives an empty string, just like a key stored empty.
    const QString value = settings.value(strKey).toString();
    settings.endGroup();
    return value;
}
