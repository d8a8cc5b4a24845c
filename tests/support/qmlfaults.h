#pragma once

#include <QStringList>

namespace qmlfaults {

// The lines among these that show a fault in the front end: a binding loop, a script error, an undefined
// value, a polish loop. A front end that runs cleanly writes none of them.
QStringList in(const QStringList& lines);

}  // namespace qmlfaults
