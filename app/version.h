/*
 * The version that start-up logs and stores in the settings.
 */
#pragma once

#include <QString>

inline const QString _sVersion = QStringLiteral("2020.01.15.1");
