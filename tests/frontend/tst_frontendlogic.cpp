#include <QApplication>
#include <QtQuickTest>

#include "app/startup.h"
#include "support/testenvironment.h"

// A widgets application, like the program's: the front end's file dialogs need one. The private HOME
// is prepared before it exists; the front end's own types are registered as the program does.
int main(int argc, char** argv) {
    testenv::prepare();
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    registerCreatableTypes();
    return quick_test_main(argc, argv, "frontendlogic", QUICK_TEST_SOURCE_DIR);
}
