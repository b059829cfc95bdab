// Test entry point: a Qt application object, an isolated home for settings and
// temporary files, and the log prompt so that no test waits on a dialog.
#include "testsupport/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    vektest::IsolateHome(home);
    QCoreApplication app(argc, argv);
    vektest::FinishSetup(home);
    return RUN_ALL_TESTS();
}
