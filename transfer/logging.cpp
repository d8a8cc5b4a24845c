/*
 * Defines the logging category lcTransfer, which filter rules address as "brimlo.transfer".
 */
#include "transfer/logging.h"

Q_LOGGING_CATEGORY(lcTransfer, "brimlo.transfer")
