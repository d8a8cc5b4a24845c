#include <QtQuickTest>

#include "support/testenvironment.h"

// The private HOME is prepared before Qt Quick Test makes its application object.
class FrontEndLogicSetup : public QObject {
    Q_OBJECT
public:
    FrontEndLogicSetup() { testenv::prepare(); }
};

QUICK_TEST_MAIN_WITH_SETUP(frontendlogic, FrontEndLogicSetup)

#include "tst_frontendlogic.moc"
