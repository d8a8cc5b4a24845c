/*
 * Derives each path from the one before as plain text, starting at the documents folder; nothing
 * is created or checked on disk here.
 */
#include "local/datapaths.h"

#include <QStandardPaths>
#include <QStringList>

namespace datapaths {

QString documentsFolder() {
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    // first() must not be called on an empty list, hence the check.
    return locations.isEmpty() ? QString() : locations.first();
}

QString dataFolderIn(const QString& baseFolder) {
    return baseFolder + QStringLiteral("/brimlo_zelk");
}

QString dataFolder() {
    return dataFolderIn(documentsFolder());
}

QString userSettingsFile() {
    return dataFolder() + QStringLiteral("/setting.ini");
}

}  // namespace datapaths
