#pragma once

#include <gloox/gloox.h>
#include <QString>

namespace connectionerrortext {

// The diagnostic text of a connection's end as the library reports it; null for codes without one.
QString of(gloox::ConnectionError error);

}  // namespace connectionerrortext
