/*
 * Records voice notes to WAV files and plays them, keeping the state that ties a start to its
 * stop. startRecorder clears the last recording's state, picks the file and starts the recorder;
 * stopRecorder waits for the file to be written, checks it for sound, then returns its path or
 * deletes it. At most one input fault is reported per recording, and a reported fault means the
 * file is not handed out. Playing runs in the PlayVoice thread, whose results are held in flags
 * until that thread has ended.
 */
#include "media/chatvoicemessage.h"
#include "media/logging.h"

#include <QAudioDeviceInfo>
#include <QAudioRecorder>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "local/datapaths.h"
#include "local/fileio.h"
#include "local/processwide.h"
#include "media/playvoice.h"
#include "media/wavreader.h"

namespace {

const QString wavSuffix = QStringLiteral(".wav");

// Recording format of the voice notes.
QAudioEncoderSettings audioSettings(const QString& codec) {
    QAudioEncoderSettings settings;
    settings.setCodec(codec);
    settings.setSampleRate(44100);
    settings.setChannelCount(1);
    settings.setQuality(QMultimedia::NormalQuality);
    return settings;
}

// The name is appended to the month's folder, so a separator could lead the file elsewhere.
// QChar() is the NUL character.
bool isPlainName(const QString& name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar());
}

// The recorder finishes the file asynchronously on some backends: wait until it is written.
void waitUntilFinalized(QAudioRecorder* recorder) {
    const auto busy = [recorder] {
        const QMediaRecorder::Status status = recorder->status();
        return status == QMediaRecorder::StartingStatus || status == QMediaRecorder::RecordingStatus ||
               status == QMediaRecorder::PausedStatus || status == QMediaRecorder::FinalizingStatus;
    };
    // Without this check an idle recorder, whose status may not change again, would hold the
    // caller for the full three seconds.
    if (!busy()) {
        return;
    }
    QEventLoop loop;
    QObject::connect(recorder, &QMediaRecorder::statusChanged, &loop, [&] {
        if (!busy()) {
            loop.quit();
        }
    });
    // Gives up after 3 s if the backend never reports an end. With the loop as context, the timer
    // is dropped once the loop is gone.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    // Events are still handled while this waits, so other slots, even of this class, can run
    // before stopRecorder goes on.
    loop.exec();
}

// False also for a file that cannot be opened or has no readable WAV header, so stopRecorder
// treats these like silence.
bool holdsSound(const QString& path) {
    QFile file(path);
    WavStream stream;
    return file.open(QIODevice::ReadOnly) && readWavHeader(file, &stream) && wavHoldsSound(file, stream);
}

}  // namespace

ChatVoiceMessage* ChatVoiceMessage::m_instance = nullptr;

ChatVoiceMessage* ChatVoiceMessage::getInstance() {
    return createOnce(m_instance, [] { return new ChatVoiceMessage(); });
}

ChatVoiceMessage::ChatVoiceMessage() : QObject(nullptr) {
    // The player's signals come from its thread; they are noted here and relayed when the thread has
    // finished, since a thread that is still running cannot be started again.
    PlayVoice* player = PlayVoice::getInstance();
    connect(player, &PlayVoice::playFinished, this, [this] { m_playFinished = true; });
    connect(player, &PlayVoice::playFailed, this, [this] { m_playFailed = true; });
    connect(player, &QThread::finished, this, &ChatVoiceMessage::playerStopped);
}

// Both flags are taken and cleared before anything is emitted, because a handler may call
// playVoice, which starts a new round with the same flags. A failure is told before the finish.
void ChatVoiceMessage::playerStopped() {
    const bool failed = std::exchange(m_playFailed, false);
    const bool finished = std::exchange(m_playFinished, false);
    if (failed) {
        emit playVoiceFailed(m_playingName);
    }
    if (finished) {
        emit playVoiceFinished();
    }
}

QAudioRecorder* ChatVoiceMessage::recorder() {
    if (m_recorder == nullptr) {
        m_recorder = new QAudioRecorder(this);
        connect(m_recorder, &QMediaRecorder::durationChanged, this, [this](qint64 ms) {
            // Durations that arrive after the stop are ignored, so the last value stays until the
            // next start.
            if (m_recording) {
                setRecordingDuration(ms);
            }
        });
        connect(m_recorder, QOverload<QMediaRecorder::Error>::of(&QMediaRecorder::error), this,
                [this](QMediaRecorder::Error error) {
                    qCDebug(lcMedia).noquote()
                        << "ChatVoiceMessage 录音出错:" << int(error) << m_recorder->errorString();
                    // Outside a recording an error is only logged; there is no note it could
                    // spoil.
                    if (m_recording) {
                        reportInput(RecorderFailed);
                    }
                });
    }
    return m_recorder;
}

void ChatVoiceMessage::setRecordingDuration(qint64 ms) {
    if (m_recordingDuration != ms) {
        m_recordingDuration = ms;
        emit recordingDurationChanged(ms);
    }
}

// The first fault stands: after RecorderFailed, stopRecorder does not add NothingRecorded for the
// same recording.
void ChatVoiceMessage::reportInput(InputFault fault) {
    if (!m_inputReported) {
        m_inputReported = true;
        emit voiceInputMissing(fault);
    }
}

QString ChatVoiceMessage::storageBaseFolder() {
    const QString savePath =
        FileIo().readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("savepath"));
    return savePath.isEmpty() ? datapaths::documentsFolder() : savePath;
}

QString ChatVoiceMessage::voiceFolder(const QString& baseFolder, const QDate& day) {
    return datapaths::dataFolderIn(baseFolder) + QStringLiteral("/Cache/voice/") +
           day.toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
}

bool ChatVoiceMessage::isDirExist(QString strFolder) {
    QDir dir(strFolder);
    // mkpath(".") creates the folder itself along with its missing parents.
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

void ChatVoiceMessage::startRecorder(QString strTime) {
    // Reset before the checks below, so that a refused start also leaves no recording running and
    // no old fault behind.
    m_recording = false;
    m_inputReported = false;
    setRecordingDuration(0);
    if (!isPlainName(strTime)) {
        qCDebug(lcMedia).noquote() << "ChatVoiceMessage::startRecorder 语音文件名无效:" << strTime;
        // An old path left here would make the next stopRecorder act on the previous note's file,
        // returning or deleting it.
        m_currentVoicePath.clear();
        return;
    }
    if (QAudioDeviceInfo::defaultInputDevice().isNull()) {
        qCDebug(lcMedia).noquote() << "ChatVoiceMessage::startRecorder 没有音频输入设备";
        m_currentVoicePath.clear();
        reportInput(NoInputDevice);
        return;
    }
    QString location = voiceFolder(storageBaseFolder(), QDate::currentDate());
    const bool folderUsable = isDirExist(location);
    if (folderUsable) {
        location += strTime;
    }
    // Where the backend cannot write PCM with its default container (GStreamer), raw samples go into
    // a WAV container; that backend adds no extension, so the location carries it.
    QAudioRecorder* audioRecorder = recorder();
    if (audioRecorder->supportedAudioCodecs().contains(QStringLiteral("audio/pcm"))) {
        audioRecorder->setEncodingSettings(audioSettings(QStringLiteral("audio/pcm")),
                                           QVideoEncoderSettings(), QString());
        audioRecorder->setOutputLocation(QUrl::fromLocalFile(location));
    } else {
        audioRecorder->setEncodingSettings(audioSettings(QStringLiteral("audio/x-raw")),
                                           QVideoEncoderSettings(), QStringLiteral("audio/x-wav"));
        audioRecorder->setOutputLocation(QUrl::fromLocalFile(location + wavSuffix));
    }
    // Set before record(), so that an error raised during that call is already reported as
    // RecorderFailed.
    m_recording = folderUsable;
    audioRecorder->record();
    // Both branches end at this path: in the first the backend adds the extension, in the second
    // the location already has it.
    m_currentVoicePath = location + wavSuffix;
}

QString ChatVoiceMessage::stopRecorder(bool isSender) {
    // Cleared before stop(), so durations and errors that come while stopping are not taken for
    // the running recording; wasRecording keeps the old value for the check below.
    const bool wasRecording = std::exchange(m_recording, false);
    if (m_recorder != nullptr) {
        m_recorder->stop();
        // The file must be complete before it is looked for and read, or a good note could pass
        // for a silent one.
        waitUntilFinalized(m_recorder);
    }
    const bool exists = !m_currentVoicePath.isEmpty() && QFile::exists(m_currentVoicePath);
    // The sound check is made just for a note that is to be sent, was really started and has no
    // fault yet. A missing file counts as nothing recorded.
    if (isSender && wasRecording && !m_inputReported && !(exists && holdsSound(m_currentVoicePath))) {
        qCDebug(lcMedia).noquote() << "ChatVoiceMessage::stopRecorder 录音没有声音:" << m_currentVoicePath;
        reportInput(NothingRecorded);
    }
    if (!exists) {
        return QString();
    }
    // A fault reported at any time since the start, even just above, leads to deletion although
    // the sender wanted the note.
    if (isSender && !m_inputReported) {
        return m_currentVoicePath;
    }
    if (QFile::remove(m_currentVoicePath)) {
        qCDebug(lcMedia).noquote() << "remove tmp voice file";
    }
    return QString();
}

// The flags are cleared before the thread starts, so results of an earlier note are not credited
// to this one. The name is kept for playVoiceFailed.
void ChatVoiceMessage::playVoice(QString strVoiceName) {
    m_playingName = strVoiceName;
    m_playFinished = false;
    m_playFailed = false;
    PlayVoice::getInstance()->setVoiceName(strVoiceName);
    PlayVoice::getInstance()->start();
}

void ChatVoiceMessage::stopVoice() {
    PlayVoice* player = PlayVoice::getInstance();
    if (player->isRunning()) {
        // Set here so that playerStopped emits playVoiceFinished even if the stopped player
        // reports no finish itself. When no note is playing, nothing is emitted.
        m_playFinished = true;
        player->stop();
    }
}
