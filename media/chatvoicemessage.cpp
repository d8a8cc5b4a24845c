#include "media/chatvoicemessage.h"
#include "media/logging.h"

#include <QAudioRecorder>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include "local/datapaths.h"
#include "local/fileio.h"
#include "media/playvoice.h"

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
    if (!busy()) {
        return;
    }
    QEventLoop loop;
    QObject::connect(recorder, &QMediaRecorder::statusChanged, &loop, [&] {
        if (!busy()) {
            loop.quit();
        }
    });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

ChatVoiceMessage* ChatVoiceMessage::getInstance() {
    static ChatVoiceMessage* instance = new ChatVoiceMessage();
    return instance;
}

ChatVoiceMessage::ChatVoiceMessage() : QObject(nullptr) {
    connect(PlayVoice::getInstance(), &PlayVoice::playFinished, this, &ChatVoiceMessage::playVoiceFinished);
}

QAudioRecorder* ChatVoiceMessage::recorder() {
    if (m_recorder == nullptr) {
        m_recorder = new QAudioRecorder(this);
    }
    return m_recorder;
}

QString ChatVoiceMessage::storageBaseFolder() {
    const QString savePath =
        FileIo().readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("savepath"));
    return savePath.isEmpty() ? datapaths::documentsFolder() : savePath;
}

QString ChatVoiceMessage::voiceFolder(const QString& baseFolder, const QDate& day) {
    return baseFolder + QStringLiteral("/brimlo_zelk/Cache/voice/") +
           day.toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
}

bool ChatVoiceMessage::isDirExist(QString strFolder) {
    QDir dir(strFolder);
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

void ChatVoiceMessage::startRecorder(QString strTime) {
    if (!isPlainName(strTime)) {
        qCDebug(lcMedia).noquote() << "ChatVoiceMessage::startRecorder 语音文件名无效:" << strTime;
        m_currentVoicePath.clear();
        return;
    }
    QString location = voiceFolder(storageBaseFolder(), QDate::currentDate());
    if (isDirExist(location)) {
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
    audioRecorder->record();
    m_currentVoicePath = location + wavSuffix;
}

QString ChatVoiceMessage::stopRecorder(bool isSender) {
    if (m_recorder != nullptr) {
        m_recorder->stop();
        waitUntilFinalized(m_recorder);
    }
    if (m_currentVoicePath.isEmpty() || !QFile::exists(m_currentVoicePath)) {
        return QString();
    }
    if (isSender) {
        return m_currentVoicePath;
    }
    if (QFile::remove(m_currentVoicePath)) {
        qCDebug(lcMedia).noquote() << "remove tmp voice file";
    }
    return QString();
}

void ChatVoiceMessage::playVoice(QString strVoiceName) {
    PlayVoice::getInstance()->setVoiceName(strVoiceName);
    PlayVoice::getInstance()->start();
}
