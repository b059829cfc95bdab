// Test entry point for widget tests: a QApplication (offscreen under ctest), an isolated home for
// settings and temporary files, and the log prompt so that no test waits on a dialog.
#include "testsupport/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    vektest::IsolateHome(home);
    // A test binary run by hand gets no display of its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vektest::FinishSetup(home);
    return RUN_ALL_TESTS();
}
