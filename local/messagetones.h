#pragma once

#include <QString>

// The user's choice whether message tones sound: the settings file's group "notify", key "sound".
// Only "0" silences them, so a new user hears them. Asked at every tone (a stat of the file while it is
// unchanged): the settings page writes the file, and a change holds for the next message.
namespace messagetones {
inline const QString kGroup = QStringLiteral("notify");
inline const QString kKey = QStringLiteral("sound");
bool enabled();
}  // namespace messagetones
