#include "support/TemporaryHome.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs the binaries too: never reach for a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of a test may land in the real home, not even what runs before the first test.
    brivane::test::TemporaryHome::redirectProcess();

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new brivane::test::TemporaryHome::Listener);
    return RUN_ALL_TESTS();
}
