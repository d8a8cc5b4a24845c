/*
 * Keeps the lines that contain one of a fixed set of marker texts, matched case-sensitively, in
 * their original order.
 */
#include "support/qmlfaults.h"

namespace qmlfaults {

QStringList in(const QStringList& lines) {
    static const char* const kinds[] = {"Binding loop detected", "TypeError",        "ReferenceError",
                                        "is undefined",          "Unable to assign", "polish() loop"};
    QStringList faults;
    for (const QString& line : lines) {
        for (const char* kind : kinds) {
            if (line.contains(QLatin1String(kind))) {
                faults << line;
                // A line with two markers is still listed once.
                break;
            }
        }
    }
    return faults;
}

}  // namespace qmlfaults
