#pragma once

#include <QAudio>
#include <QString>
#include <QThread>
#include <mutex>

class QAudioOutput;

// The voice-note player: one thread object for the process; each start plays the WAV file named by
// setVoiceName() on the default audio output and reports playFinished() when all of it was played.
class PlayVoice : public QThread {
    Q_OBJECT
public:
    static PlayVoice* getInstance();

    // Stores the path with every "/" replaced by a backslash.
    void setVoiceName(QString strVoiceName);
    QString voiceName() const;

    // Stops a running output; the thread then ends without playFinished().
    void stop();

signals:
    void playFinished();
    // The file could not be played (not a readable WAV, or the output failed); playFinished() follows.
    void playFailed();

public slots:
    // Runs on the player thread. Acts only when the output has played all its data.
    void finishedPlaying(QAudio::State state);

protected:
    void run() override;

private:
    static PlayVoice* m_instance;
    PlayVoice();

    // Takes the output out of the player when it is still the current one.
    QAudioOutput* takeAudioOutput(QAudioOutput* expected);
    void outputStopped(QAudioOutput* output);

    mutable std::mutex m_lock;  // guards the four fields below: run() and stop() are on different threads
    QString m_voiceName;
    QAudioOutput* m_audioOutput = nullptr;
    QObject* m_runContext = nullptr;  // lives on the player thread while run() plays
    bool m_stopAsked = false;         // stop() came before the output was playing
};
