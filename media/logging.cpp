/*
 * Defines the logging category that the media code writes to.
 */
#include "media/logging.h"

Q_LOGGING_CATEGORY(lcMedia, "brimlo.media")
