#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class QAudioRecorder;

// Voice notes for the front end: records from the default audio input into the month's voice folder,
// keeps or discards the recording, and plays notes through PlayVoice.
class ChatVoiceMessage : public QObject {
    Q_OBJECT
    // Running time of the current recording in ms; 0 when a recording starts.
    Q_PROPERTY(qint64 recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)
public:
    // Why no voice can be recorded (voiceInputMissing).
    enum InputFault { NoInputDevice = 0, RecorderFailed = 1, NothingRecorded = 2 };
    Q_ENUM(InputFault)

    static ChatVoiceMessage* getInstance();

    // strTime: the file's base name, chosen by the front end; a name with a path separator is refused.
    Q_INVOKABLE void startRecorder(QString strTime);
    // Stops recording. Returns the recorded file's path when it exists and isSender is true; with
    // isSender false the file is deleted. Otherwise returns the empty string.
    Q_INVOKABLE QString stopRecorder(bool isSender);
    Q_INVOKABLE void playVoice(QString strVoiceName);
    // Stops the note that plays; playVoiceFinished() follows once the player has stopped.
    Q_INVOKABLE void stopVoice();

    // True when the folder exists or could be created with all its parents.
    bool isDirExist(QString strFolder);

    qint64 recordingDuration() const { return m_recordingDuration; }

    // The storage base folder: the "savepath" setting, or the documents folder when that is empty.
    static QString storageBaseFolder();
    // baseFolder + "/brimlo_zelk/Cache/voice/" + "yyyy-MM" of day + "/".
    static QString voiceFolder(const QString& baseFolder, const QDate& day);

signals:
    // Emitted once the player has stopped, so that a playVoice() made from the handler plays.
    void playVoiceFinished();
    // No voice note can come of the recording: iReason NoInputDevice (at startRecorder; nothing is
    // recorded), RecorderFailed (while recording), NothingRecorded (at stopRecorder(true): only silence
    // or no samples; the file is deleted). In every case stopRecorder returns the empty string.
    void voiceInputMissing(int iReason);
    void recordingDurationChanged(qint64 iMs);
    // The note given to playVoice could not be played; playVoiceFinished() follows.
    void playVoiceFailed(QString strVoiceName);

private:
    static ChatVoiceMessage* m_instance;
    ChatVoiceMessage();
    void playerStopped();
    void setRecordingDuration(qint64 ms);
    void reportInput(InputFault fault);
    // Made on first use: setting up the media backend is slow and not needed until a note is recorded.
    QAudioRecorder* recorder();

    QAudioRecorder* m_recorder = nullptr;
    QString m_currentVoicePath;
    bool m_recording = false;      // started into a usable folder and not stopped yet
    bool m_inputReported = false;  // voiceInputMissing was emitted for the current recording
    qint64 m_recordingDuration = 0;

    // What the player reported while its thread ran; relayed once the thread has stopped.
    QString m_playingName;
    bool m_playFinished = false;
    bool m_playFailed = false;
};
