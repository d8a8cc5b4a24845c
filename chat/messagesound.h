#pragma once

#include <QObject>
#include <QString>
#include <mutex>

class QSoundEffect;

// A message tone from the application's "mysound" folder. play() may be called from any thread; the
// effect itself lives on the main thread. Without an audio output no effect is made: nothing is heard,
// nothing blocks, and the audio layer is asked only once. Turned off in the settings, nothing plays.
class MessageSound : public QObject {
    Q_OBJECT
public:
    explicit MessageSound(const QString& fileName);

    QString filePath() const;
    void play();

private:
    void playHere();

    const QString m_fileName;
    mutable std::once_flag m_pathMade;
    mutable QString m_filePath;
    QSoundEffect* m_effect = nullptr;
};
