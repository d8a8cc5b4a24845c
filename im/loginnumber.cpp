#include "im/loginnumber.h"

#include <QRandomGenerator>
#include <QTime>

#include "local/fileio.h"

namespace loginnumber {

QString get() {
    const QString group = QStringLiteral("IMLogin");
    const QString key = QStringLiteral("IMLoginNumber");
    FileIo settings;
    const QString stored = settings.readIniFile(group, key);
    if (!stored.isEmpty()) {
        return stored;
    }
    QRandomGenerator random(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    QString number;
    for (int i = 0; i < 8; ++i) {
        number += QChar('0' + static_cast<int>(random.generate() % 10));
    }
    settings.writeIniFile(group, key, number);
    return number;
}

}  // namespace loginnumber
