#pragma once

#include <gloox/client.h>
#include <QMetaType>

// A client pointer travels through queued signals and through the front end, where it is an opaque
// value handed from one object to another.
Q_DECLARE_METATYPE(gloox::Client*)
