#include <QApplication>
#include <QQmlEngine>
#include <QQmlError>
#include <QtQuickTest>
#include <cstdio>

#include "app/startup.h"
#include "support/qmlfaults.h"
#include "support/testenvironment.h"

// Every test file gets an engine of its own; what the front end writes about its faults there (binding
// loops, script errors, undefined values), also outside a test function, fails the run.
class FaultWatch : public QObject {
    Q_OBJECT
public:
    QStringList faults;

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
            QStringList lines;
            for (const QQmlError& warning : warnings) {
                lines << warning.toString();
            }
            faults += qmlfaults::in(lines);
        });
    }
};

// A widgets application, like the program's: the front end's file dialogs need one. The private HOME
// is prepared before it exists; the front end's own types are registered as the program does.
int main(int argc, char** argv) {
    testenv::prepare();
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    registerCreatableTypes();
    FaultWatch watch;
    const int failed = quick_test_main_with_setup(argc, argv, "frontendlogic", QUICK_TEST_SOURCE_DIR, &watch);
    for (const QString& fault : qAsConst(watch.faults)) {
        std::fprintf(stderr, "FAIL!  : front-end fault: %s\n", qPrintable(fault));
    }
    return failed != 0 ? failed : watch.faults.isEmpty() ? 0 : 1;
}

#include "tst_frontendlogic.moc"
