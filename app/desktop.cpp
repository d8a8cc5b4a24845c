/*
 * Opens addresses through Qt's desktop services, using one replaceable object that current() looks
 * up at each call.
 */
#include "app/desktop.h"

#include <QDesktopServices>

namespace {
Desktop* installed = nullptr;
}

bool Desktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

Desktop& Desktop::current() {
    static Desktop real;
    return installed ? *installed : real;
}

void Desktop::install(Desktop* replacement) {
    installed = replacement;
}
