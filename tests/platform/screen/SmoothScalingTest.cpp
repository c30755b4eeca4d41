#include "platform/screen/SmoothScaling.h"

#include "support/HeldThreadPool.h"

#include <QFont>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>

using namespace brivane;
using namespace std::chrono_literals;

namespace smooth_scaling_test {

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

TEST(SmoothScalingTest, ShrinkingAveragesTheAreaAndGrowingBlendsNeighbours)
{
    // Two by two blocks become their average.
    QImage blocks(4, 2, QImage::Format_RGB32);
    const QRgb colours[2][4] {{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 0, 0), qRgb(100, 0, 0)},
        {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 40, 0), qRgb(0, 0, 80)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            blocks.setPixel(x, y, colours[y][x]);
    const QImage halved = smoothlyScaled(blocks, QSize(2, 1));
    ASSERT_EQ(halved.size(), QSize(2, 1));
    EXPECT_EQ(halved.pixel(0, 0), qRgb(128, 128, 128));
    EXPECT_EQ(halved.pixel(1, 0), qRgb(75, 10, 20));

    // A flat colour stays exactly flat at any ratio, shrinking or growing.
    for (const QSize size : {QSize(397, 251), QSize(1, 1), QSize(1280, 3), QSize(2000, 1300)}) {
        SCOPED_TRACE(size.width());
        const QImage flat = smoothlyScaled(filled({1280, 800}, QColor(37, 141, 222)), size);
        ASSERT_EQ(flat.size(), size);
        EXPECT_EQ(flat, filled(size, QColor(37, 141, 222)));
    }

    // Growing: the ends stay, what lies between runs from one to the other.
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixel(0, 0, qRgb(0, 0, 0));
    pair.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage grown = smoothlyScaled(pair, QSize(8, 1));
    EXPECT_EQ(grown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(grown.pixel(7, 0), qRgb(255, 255, 255));
    for (int x = 1; x < 8; ++x)
        EXPECT_LE(qRed(grown.pixel(x - 1, 0)), qRed(grown.pixel(x, 0))) << x;
    EXPECT_GT(qRed(grown.pixel(3, 0)), 0);
    EXPECT_LT(qRed(grown.pixel(4, 0)), 255);

    // The same size is the same picture; nothing to scale or no size gives nothing.
    EXPECT_EQ(smoothlyScaled(blocks, blocks.size()), blocks);
    EXPECT_TRUE(smoothlyScaled(blocks, QSize()).isNull());
    EXPECT_TRUE(smoothlyScaled(QImage(), QSize(2, 2)).isNull());
}

// A screen of text comes out as Qt's smooth scaling, which it replaces, gives it (within
// rounding); Qt's runs on the process-wide pool, this one runs while every thread of it is
// taken.
TEST(SmoothScalingTest, ScalesAScreenLikeQtWithoutTheGlobalThreadPool)
{
    QImage screen = filled({1920, 1200}, Qt::white);
    {
        QPainter painter(&screen);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(24);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int row = 0; row < 30; ++row)
            painter.drawText(30, 40 + row * 38, QStringLiteral("Design a rate limiter for login attempts %1").arg(row));
    }
    const QSize size(1280, 800);
    const QImage reference = screen.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    test::HeldThreadPool held(QThreadPool::globalInstance());
    ASSERT_TRUE(held.holding());
    auto scaling = std::async(std::launch::async, [&] { return smoothlyScaled(screen, size); });
    const bool done = scaling.wait_for(60s) == std::future_status::ready;
    held.release();
    ASSERT_TRUE(done) << "the scaling waited for the global pool";
    const QImage scaled = scaling.get();
    ASSERT_EQ(scaled.size(), size);
    EXPECT_LE(largestDifference(scaled, reference), 2);
}

} // namespace smooth_scaling_test
