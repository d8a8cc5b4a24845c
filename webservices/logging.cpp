/*
 * Defines the logging category the web-service clients share, so their output can be filtered
 * together.
 */
#include "webservices/logging.h"

Q_LOGGING_CATEGORY(lcOa, "brimlo.oa")
