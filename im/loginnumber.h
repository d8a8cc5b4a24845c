#pragma once

#include <QString>

namespace loginnumber {

// The eight-digit login number of this installation: read from the user settings, made and stored
// on first use. Leading zeros are part of it.
QString get();

}  // namespace loginnumber
