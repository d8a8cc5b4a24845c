/*
 * Defines the logging category the qCDebug calls write to, which lets them be filtered by its
 * name.
 */
#include "local/logging.h"

Q_LOGGING_CATEGORY(lcLocal, "brimlo.local")
