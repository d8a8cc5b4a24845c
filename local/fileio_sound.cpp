/*
 * Plays the message tone through a QSoundEffect and other audio through an external ffplay
 * process. The two are independent: stopmusic ends the process and leaves a tone sounding.
 */
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

#include "local/audiooutput.h"
#include "local/fileio.h"
#include "local/logging.h"
#include "local/messagetones.h"

namespace {

// The player shipped beside the program; elsewhere the system's player from the PATH.
QString playerProgram() {
    const QString shipped = QStringLiteral("ffmpeg/ffplay.exe");
    return QFileInfo(shipped).isFile() ? shipped : QStandardPaths::findExecutable(QStringLiteral("ffplay"));
}

}  // namespace

void FileIo::warningtone() {
    if (!messagetones::enabled() || !audio::outputAvailable()) {
        return;
    }
    // Created at the first tone and used again afterwards; as a child of this object it is deleted
    // with it.
    if (!soundPlayer) {
        soundPlayer = new QSoundEffect(this);
    }
    soundPlayer->setSource(
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/mysound/msg.wav")));
    soundPlayer->setVolume(1.0);
    soundPlayer->play();
}

void FileIo::playmusic(QString filename) {
    // QProcess refuses to start while its process is running, so the former player has to end
    // first.
    stopmusic();
    qCDebug(lcLocal).noquote() << tr("-------------start ffplay -----------");
    const QString program = playerProgram();
    if (program.isEmpty()) {
        return;
    }
    // -nodisp and -vn keep ffplay from showing a window or video, and -autoexit ends the process
    // when the sound is over.
    playerProcess.start(program,
                        {QStringLiteral("-i"), QStringLiteral("-autoexit"), QStringLiteral("-vn"),
                         QStringLiteral("-nodisp"), filename},
                        QIODevice::ReadWrite);
}

// Ends only the player this object started; players of other programs keep running.
void FileIo::stopmusic() {
    // close() kills a running player and does nothing when none was started.
    playerProcess.close();
}
