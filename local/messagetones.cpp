#include "local/messagetones.h"

#include <QSettings>

#include "local/datapaths.h"

bool messagetones::enabled() {
    const QSettings settings(datapaths::userSettingsFile(), QSettings::IniFormat);
    return settings.value(kGroup + QLatin1Char('/') + kKey).toString() != QLatin1String("0");
}
