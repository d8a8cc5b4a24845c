#include "im/loginnumber.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTime>

#include "local/datapaths.h"

namespace loginnumber {

QString get() {
    // The user settings file, read directly: this also runs on the heartbeat thread.
    QSettings settings(datapaths::userSettingsFile(), QSettings::IniFormat);
    const QString key = QStringLiteral("IMLogin/IMLoginNumber");
    const QString stored = settings.value(key).toString();
    if (!stored.isEmpty()) {
        return stored;
    }
    QRandomGenerator random(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    QString number;
    for (int i = 0; i < 8; ++i) {
        number += QChar('0' + static_cast<int>(random.generate() % 10));
    }
    settings.setValue(key, number);
    return number;
}

}  // namespace loginnumber
