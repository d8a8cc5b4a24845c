// Console texts reach the log sink from web pages: account markers and session ids must stay harmless.
#include <QDate>
#include <QString>
#include <cstdint>

#include "app/logsink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QString account = logsink::accountAfter(text, QString());
    const QString name = logsink::logFileName(QDate(2020, 1, 15), account);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        __builtin_trap();
    }
    const QString hidden = logsink::hideSessionIds(text);
    if (hidden.size() > text.size() + 3 * text.count(QLatin1String("JSESSIONID1"), Qt::CaseInsensitive)) {
        __builtin_trap();
    }
    return 0;
}
