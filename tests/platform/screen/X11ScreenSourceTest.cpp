#include "platform/screen/X11ScreenSource.h"

#include <QCoroTask>
#include <QRasterWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace brivane;

// These tests run offscreen: no X server, so the failure paths.
TEST(X11ScreenSourceTest, WithoutAnXServerAccessIsMissingAndNothingIsCaptured)
{
    X11ScreenSource source;
    EXPECT_FALSE(source.preflightAccess());
    EXPECT_FALSE(source.requestAccess());

    const auto content = QCoro::waitFor(source.shareableContent());
    ASSERT_FALSE(content.has_value());
    EXPECT_EQ(content.error().code, ScreenSourceError::accessDenied);
    EXPECT_EQ(content.error().errorDomain, ScreenSourceError::domain);

    const auto image = QCoro::waitFor(source.screenshot(ShareableDisplay {1, QSizeF(800, 600), 1}, QSize(800, 600)));
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error().code, ScreenSourceError::noDisplay);
}

TEST(X11ScreenSourceTest, OwnVisibleWindowsArePaintedOverInScreenPixels)
{
    QRasterWindow shown;
    shown.setGeometry(100, 50, 200, 100);
    shown.show();
    QRasterWindow hidden;
    hidden.setGeometry(400, 300, 100, 100);

    // A grab of a screen at (0, 0) of 800×600 logical pixels, taken at twice the size.
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    X11ScreenSource::maskOwnWindows(image, QRect(0, 0, 800, 600));
    const QColor mask(128, 128, 128);
    EXPECT_EQ(image.pixelColor(shown.frameGeometry().left() * 2 + 1, shown.frameGeometry().top() * 2 + 1), mask);
    EXPECT_EQ(image.pixelColor(shown.frameGeometry().right() * 2, shown.frameGeometry().bottom() * 2), mask);
    EXPECT_EQ(image.pixelColor(shown.frameGeometry().right() * 2 + 4, shown.frameGeometry().bottom() * 2 + 4),
        QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(900, 700), QColor(Qt::white)); // the hidden window is not masked

    // A screen to the right of the window: nothing of it is on that screen.
    QImage other(800, 600, QImage::Format_RGB32);
    other.fill(Qt::white);
    X11ScreenSource::maskOwnWindows(other, QRect(800, 0, 800, 600));
    EXPECT_EQ(other.pixelColor(150, 100), QColor(Qt::white));
}
