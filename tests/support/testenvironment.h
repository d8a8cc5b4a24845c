#pragma once

#include <QApplication>
#include <QString>
#include <QtTest>

// Private surroundings for one test process: a temporary HOME with Documents, the XDG folders and a
// temporary folder (TMPDIR, which also keys the shared account list), headless platform defaults. Set
// BRIMLO_KEEP_TEST_HOME=1 to keep the folder for a look afterwards.
namespace testenv {

// Prepares the environment; call before the application object exists.
void prepare();
QString home();
QString documentsFolder();  // home() + "/Documents"
QString dataFolder();       // documentsFolder() + "/brimlo_zelk"
// True when the test asked for a real X display (BRIMLO_TEST_PLATFORM=xcb in its ctest environment) and got
// one: an Xvfb of its own (1280x1024; with BRIMLO_TEST_SCREEN=small 800x600), or where Xvfb cannot start,
// the one the test script provided (BRIMLO_TEST_DISPLAY, BRIMLO_TEST_SMALL_DISPLAY); the test then runs on
// it instead of offscreen.
bool hasDisplay();

}  // namespace testenv

// Like QTEST_MAIN, with the private HOME prepared first.
#define BRIMLO_TEST_MAIN(TestObject)          \
    int main(int argc, char** argv) {         \
        testenv::prepare();                   \
        QApplication app(argc, argv);         \
        TestObject tc;                        \
        QTEST_SET_MAIN_SOURCE_PATH            \
        return QTest::qExec(&tc, argc, argv); \
    }
