#include "support/TemporaryHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Programs named "*-x11" run on the test X server when there is one; every other
    // test program (and test discovery) stays offscreen.
    const bool wantsX11 = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().endsWith(QStringLiteral("-x11"));
    if (wantsX11 && !qEnvironmentVariableIsEmpty("BRIVANE_TEST_X_DISPLAY")) {
        qputenv("DISPLAY", qgetenv("BRIVANE_TEST_X_DISPLAY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || wantsX11) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Nothing of a test may land in the real home, not even what runs before the first test.
    brivane::test::TemporaryHome::redirectProcess();

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new brivane::test::TemporaryHome::Listener);
    const int result = RUN_ALL_TESTS();
    // Work that a test cancelled on its way out (aborted requests, woken sleeps) ends on
    // later turns of the loop; let it end, so the leak checker reports only what never would.
    QElapsedTimer draining;
    draining.start();
    while (draining.elapsed() < 150) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending: don't spin.
        QThread::msleep(2);
    }
    return result;
}
