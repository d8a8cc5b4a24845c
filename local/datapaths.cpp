#include "local/datapaths.h"

#include <QStandardPaths>
#include <QStringList>

namespace datapaths {

QString documentsFolder() {
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

QString dataFolder() {
    return documentsFolder() + QStringLiteral("/brimlo_zelk");
}

QString userSettingsFile() {
    return dataFolder() + QStringLiteral("/setting.ini");
}

}  // namespace datapaths
