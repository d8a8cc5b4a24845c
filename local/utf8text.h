#pragma once

#include <QByteArray>
#include <QString>

// Bytes up to the first NUL (all of them without one), decoded as UTF-8.
inline QString utf8UpToNul(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}
