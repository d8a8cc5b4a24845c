#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

// A message tone from the application's "mysound" folder. play() may be called from any thread; the
// effect itself lives on the main thread. Without an audio device nothing is heard and nothing blocks.
class MessageSound : public QObject {
    Q_OBJECT
public:
    explicit MessageSound(const QString& fileName);

    QString filePath() const;
    void play();

private:
    Q_INVOKABLE void playHere();

    const QString m_fileName;
    QSoundEffect* m_effect = nullptr;
};
