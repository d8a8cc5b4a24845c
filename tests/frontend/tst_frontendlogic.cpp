#include <QApplication>
#include <QtQuickTest>

#include "support/testenvironment.h"

// A widgets application, like the program's: the front end's file dialogs need one. The private HOME
// is prepared before it exists.
int main(int argc, char** argv) {
    testenv::prepare();
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    return quick_test_main(argc, argv, "frontendlogic", QUICK_TEST_SOURCE_DIR);
}
