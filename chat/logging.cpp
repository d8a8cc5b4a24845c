/*
 * Defines the logging category used for the chat code's debug records.
 */
#include "chat/logging.h"

Q_LOGGING_CATEGORY(lcChat, "brimlo.chat")
