#pragma once

#include <QString>

// Values of INI files as QSettings reads them, kept until the file changes on disk (another file in its
// place, another size or time stamp) or this process writes it: a value asked for with every message then
// costs one stat instead of a settings object. Safe from any thread.
namespace inifilevalues {
// QSettings(file, QSettings::IniFormat).value(key).toString(), key as "group/key".
QString value(const QString& file, const QString& key);
// To be called after this process wrote file: its values are read again.
void forget(const QString& file);
}  // namespace inifilevalues
