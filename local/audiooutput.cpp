/*
 * Looks for a default output device on the first call and keeps the answer, so a device plugged in
 * later goes unnoticed.
 */
#include "local/audiooutput.h"
#include "local/logging.h"

#include <QAudioDeviceInfo>
#include <QDebug>

namespace audio {

bool outputAvailable() {
    static const bool available = [] {
        const bool found = !QAudioDeviceInfo::defaultOutputDevice().isNull();
        if (!found) {
            qCDebug(lcLocal).noquote() << "没有可用的音频输出设备，提示音不播放";
        }
        return found;
    }();
    return available;
}

}  // namespace audio
