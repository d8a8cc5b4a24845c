/*
 * Keeps two separate bridge objects, one for each getInstance() overload and requested through
 * createOnce, and turns a page's zelk_sms call into a signal for the C++ side.
 */
#include "web/interface.h"

#include "local/processwide.h"

namespace {
Interface* windowsBridge = nullptr;
Interface* childrenBridge = nullptr;
}  // namespace

Interface::Interface(QObject* parent) : QObject(parent) {}

Interface* Interface::getInstance() {
    return createOnce(windowsBridge, [] { return new Interface(); });
}

Interface* Interface::getInstance(QWidget* widget) {
    Q_UNUSED(widget)
    return createOnce(childrenBridge, [] { return new Interface(); });
}

void Interface::zelk_sms(QString msg1, QString msg2, QString msg3) {
    emit _sig_CgetDataSignal(msg1, msg2, msg3);
}
