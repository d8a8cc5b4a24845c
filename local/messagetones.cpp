/*
 * Looks up the tone setting through the INI value cache; a missing entry reads as empty and so
 * leaves tones on.
 */
#include "local/messagetones.h"

#include "local/datapaths.h"
#include "local/inifilevalues.h"

bool messagetones::enabled() {
    return inifilevalues::value(datapaths::userSettingsFile(), kGroup + QLatin1Char('/') + kKey) !=
           QLatin1String("0");
}
