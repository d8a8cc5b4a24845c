#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class QAudioRecorder;

// Voice notes for the front end: records from the default audio input into the month's voice folder,
// keeps or discards the recording, and plays notes through PlayVoice.
class ChatVoiceMessage : public QObject {
    Q_OBJECT
public:
    static ChatVoiceMessage* getInstance();

    // strTime: the file's base name, chosen by the front end; a name with a path separator is refused.
    Q_INVOKABLE void startRecorder(QString strTime);
    // Stops recording. Returns the recorded file's path when it exists and isSender is true; with
    // isSender false the file is deleted. Otherwise returns the empty string.
    Q_INVOKABLE QString stopRecorder(bool isSender);
    Q_INVOKABLE void playVoice(QString strVoiceName);

    // True when the folder exists or could be created with all its parents.
    bool isDirExist(QString strFolder);

    // The storage base folder: the "savepath" setting, or the documents folder when that is empty.
    static QString storageBaseFolder();
    // baseFolder + "/brimlo_zelk/Cache/voice/" + "yyyy-MM" of day + "/".
    static QString voiceFolder(const QString& baseFolder, const QDate& day);

signals:
    void playVoiceFinished();

private:
    ChatVoiceMessage();
    // Made on first use: setting up the media backend is slow and not needed until a note is recorded.
    QAudioRecorder* recorder();

    QAudioRecorder* m_recorder = nullptr;
    QString m_currentVoicePath;
};
