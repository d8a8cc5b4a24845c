/*
 * Plays a tone by queueing each request to the thread this object lives on, where the sound effect
 * is created on first use and then reused. play() therefore returns before anything is heard.
 */
#include "chat/messagesound.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

#include "local/audiooutput.h"
#include "local/messagetones.h"

MessageSound::MessageSound(const QString& fileName) : m_fileName(fileName) {
    if (QCoreApplication::instance() != nullptr) {
        moveToThread(QCoreApplication::instance()->thread());
    }
}

QString MessageSound::filePath() const {
    if (QCoreApplication::instance() == nullptr) {
        // Without an application object the program's folder cannot be determined yet, so this
        // result stays out of the cache that is filled once.
        return QCoreApplication::applicationDirPath() + QStringLiteral("/mysound/") + m_fileName;
    }
    // The program's folder does not change while it runs; the tone is played for every message.
    std::call_once(m_pathMade, [this] {
        m_filePath = QCoreApplication::applicationDirPath() + QStringLiteral("/mysound/") + m_fileName;
    });
    return m_filePath;
}

void MessageSound::play() {
    QMetaObject::invokeMethod(this, &MessageSound::playHere, Qt::QueuedConnection);
}

void MessageSound::playHere() {
    if (!messagetones::enabled() || !audio::outputAvailable()) {
        return;
    }
    // Created here rather than in the constructor, so that the effect belongs to the thread that
    // plays it.
    if (m_effect == nullptr) {
        m_effect = new QSoundEffect(this);
        m_effect->setSource(QUrl::fromLocalFile(filePath()));
    }
    m_effect->setVolume(1.0);
    m_effect->play();
}
