/*
 * Defines the logging category that the web sources' debug lines use.
 */
#include "web/logging.h"

Q_LOGGING_CATEGORY(lcWeb, "brimlo.web")
