/*
 * Plays one WAV file per thread run and reports the outcome through signals. run() opens the file,
 * publishes the output and its context object under m_lock, then waits in an event loop. The end
 * of the data, a stop request or a device error arrives as a state change, and the handler that
 * gets the output from takeAudioOutput() releases it and ends the loop. The file name has to be
 * set before the thread is started.
 */
#include "media/playvoice.h"
#include "media/logging.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include "local/audiooutput.h"
#include "local/processwide.h"
#include "media/wavreader.h"

namespace {

// The stored name has backslash separators; on systems with "/" separators they are turned back.
QString playablePath(const QString& voiceName) {
#ifdef Q_OS_WIN
    return voiceName;
#else
    QString path = voiceName;
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
}

}  // namespace

PlayVoice* PlayVoice::m_instance = nullptr;

PlayVoice* PlayVoice::getInstance() {
    return createOnce(m_instance, [] { return new PlayVoice(); });
}

PlayVoice::PlayVoice() : QThread(nullptr) {}

void PlayVoice::setVoiceName(QString strVoiceName) {
    std::lock_guard<std::mutex> locker(m_lock);
    m_voiceName = strVoiceName.split(QLatin1Char('/')).join(QLatin1Char('\\'));
}

QString PlayVoice::voiceName() const {
    std::lock_guard<std::mutex> locker(m_lock);
    return m_voiceName;
}

void PlayVoice::stop() {
    std::lock_guard<std::mutex> locker(m_lock);
    if (!m_audioOutput || !m_runContext) {
        // Without a published output there is nothing to stop yet, so the request is left for
        // run() to find. On an idle thread it is dropped and cannot cancel a later start.
        m_stopAsked = isRunning();
        return;
    }
    // The output belongs to the player thread: it is stopped there.
    QMetaObject::invokeMethod(
        m_runContext,
        [this] {
            QAudioOutput* output = nullptr;
            {
                std::lock_guard<std::mutex> innerLocker(m_lock);
                output = m_audioOutput;
            }
            if (output) {
                // Called with m_lock free: the state change raised here leads to outputStopped(),
                // which locks the same non-recursive mutex.
                output->stop();
            }
        },
        Qt::QueuedConnection);
}

// Hands each output to one caller: the first call clears the field and later ones get null. A null
// expected accepts whichever output is current.
QAudioOutput* PlayVoice::takeAudioOutput(QAudioOutput* expected) {
    std::lock_guard<std::mutex> locker(m_lock);
    if (!m_audioOutput || (expected && m_audioOutput != expected)) {
        return nullptr;
    }
    QAudioOutput* output = m_audioOutput;
    m_audioOutput = nullptr;
    return output;
}

void PlayVoice::finishedPlaying(QAudio::State state) {
    if (state != QAudio::IdleState) {
        return;
    }
    QAudioOutput* output = takeAudioOutput(nullptr);
    if (!output) {
        return;
    }
    emit playFinished();
    // The output is already taken, so outputStopped() finds nothing and returns when this raises
    // the stopped state.
    output->stop();
    // Deletion is deferred because this slot runs inside the output's own signal.
    output->deleteLater();
    exit(0);
}

void PlayVoice::outputStopped(QAudioOutput* output) {
    if (!takeAudioOutput(output)) {
        return;  // already released after playing to the end
    }
    if (output->error() != QAudio::NoError) {
        qCDebug(lcMedia).noquote() << "PlayVoice 播放语音失败, 错误码:" << int(output->error());
        emit playFailed();
        emit playFinished();
    }
    output->deleteLater();
    exit(0);
}

void PlayVoice::run() {
    // A stop asked for during this run ends with it.
    struct ForgetStop {
        PlayVoice* player;
        ~ForgetStop() {
            std::lock_guard<std::mutex> locker(player->m_lock);
            player->m_stopAsked = false;
        }
    } forgetStop{this};
    const QString path = playablePath(voiceName());
    QFile file(path);
    WavStream wav;
    if (!file.open(QIODevice::ReadOnly) || !readWavHeader(file, &wav)) {
        qCDebug(lcMedia).noquote() << "PlayVoice 无法播放语音文件:" << path;
        emit playFailed();
        emit playFinished();
        return;
    }
    if (!audio::outputAvailable()) {
        qCDebug(lcMedia).noquote() << "PlayVoice 没有音频输出设备, 无法播放:" << path;
        emit playFailed();
        emit playFinished();
        return;
    }
    WavDataDevice samples(&file, wav.dataOffset, wav.dataSize);
    samples.open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    QObject context;
    QAudioOutput* output = new QAudioOutput(wav.format);
    // The PlayVoice object belongs to the thread that created it; without the direct connection
    // the slot would be queued there instead of running on the player thread.
    connect(output, &QAudioOutput::stateChanged, this, &PlayVoice::finishedPlaying, Qt::DirectConnection);
    connect(output, &QAudioOutput::stateChanged, &context, [this, output](QAudio::State state) {
        if (state == QAudio::StoppedState) {
            outputStopped(output);
        }
    });
    bool stopAsked = false;
    {
        // Publishing the output and reading the flag under one lock leaves no gap: an earlier
        // stop() has set the flag, a later one finds both pointers.
        std::lock_guard<std::mutex> locker(m_lock);
        m_audioOutput = output;
        m_runContext = &context;
        stopAsked = m_stopAsked;
    }
    if (stopAsked) {
        // takeAudioOutput() locks m_lock itself, so it must return before the locker below is
        // made.
        delete takeAudioOutput(output);
        std::lock_guard<std::mutex> locker(m_lock);
        m_runContext = nullptr;
        return;
    }
    output->start(&samples);
    if (output->state() == QAudio::StoppedState) {
        outputStopped(output);  // could not open the device
    }
    bool playing = false;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        playing = m_audioOutput != nullptr;
    }
    if (playing) {
        exec();
    }
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_runContext = nullptr;
    }
    if (QAudioOutput* left = takeAudioOutput(nullptr)) {
        delete left;
    }
    // Carries out a pending deleteLater() now, while samples and file, which the output reads
    // from, still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
