#pragma once

#include <QString>

// The user's documents folder (the first one the platform reports) and the data folder inside it.
namespace datapaths {
QString documentsFolder();
QString dataFolder();        // documentsFolder() + "/brimlo_zelk"
QString userSettingsFile();  // dataFolder() + "/setting.ini"
}  // namespace datapaths
