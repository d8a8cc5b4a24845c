/*
 * Defines the logging category shared by the login and heartbeat code.
 */
#include "im/logging.h"

Q_LOGGING_CATEGORY(lcIm, "brimlo.im")
