#include "chat/messagesound.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

#include "media/audiooutput.h"

MessageSound::MessageSound(const QString& fileName) : m_fileName(fileName) {
    if (QCoreApplication::instance() != nullptr) {
        moveToThread(QCoreApplication::instance()->thread());
    }
}

QString MessageSound::filePath() const {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/mysound/") + m_fileName;
}

void MessageSound::play() {
    QMetaObject::invokeMethod(this, "playHere", Qt::QueuedConnection);
}

void MessageSound::playHere() {
    if (!audio::outputAvailable()) {
        return;
    }
    if (m_effect == nullptr) {
        m_effect = new QSoundEffect(this);
        m_effect->setSource(QUrl::fromLocalFile(filePath()));
    }
    m_effect->setVolume(1.0);
    m_effect->play();
}
