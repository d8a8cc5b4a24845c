#include "web/interface.h"

namespace {
Q_GLOBAL_STATIC(Interface, windowsBridge)
Q_GLOBAL_STATIC(Interface, childrenBridge)
}  // namespace

Interface::Interface(QObject* parent) : QObject(parent) {}

Interface* Interface::getInstance() {
    return windowsBridge();
}

Interface* Interface::getInstance(QWidget* widget) {
    Q_UNUSED(widget)
    return childrenBridge();
}

void Interface::zelk_sms(QString msg1, QString msg2, QString msg3) {
    emit _sig_CgetDataSignal(msg1, msg2, msg3);
}
