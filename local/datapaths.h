#pragma once

#include <QString>

// The user's documents folder (the first one the platform reports) and the data folder inside it.
namespace datapaths {
QString documentsFolder();
QString dataFolderIn(const QString& baseFolder);  // baseFolder + "/brimlo_zelk" (below any base if empty)
QString dataFolder();                             // dataFolderIn(documentsFolder())
QString userSettingsFile();                       // dataFolder() + "/setting.ini"
}  // namespace datapaths
