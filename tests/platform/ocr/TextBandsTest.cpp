#include "platform/ocr/TextBands.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace brivane;

namespace text_bands_test {

// A white image with black bars of ink on the given row ranges [from, to).
QImage barsImage(int height, const QList<std::pair<int, int>> &bars)
{
    QImage image(200, height, QImage::Format_Grayscale8);
    image.fill(255);
    for (const auto &[from, to] : bars)
        for (int y = from; y < to; ++y)
            std::fill_n(image.scanLine(y) + 20, 100, uchar(0));
    return image;
}

bool cutsInk(const QList<std::pair<int, int>> &bars, int cut)
{
    for (const auto &[from, to] : bars)
        if (cut > from && cut < to)
            return true;
    return false;
}

TEST(TextBandsTest, CutsInTheMiddleOfBlankRunsAndCoversEveryRow)
{
    QList<std::pair<int, int>> bars;
    for (int top = 5; top + 12 < 1000; top += 18)
        bars.append({top, top + 12});
    const QImage image = barsImage(1000, bars);

    const QList<TextBand> bands = splitIntoTextBands(image, 160);
    ASSERT_GE(bands.size(), 5);
    int next = 0;
    for (const TextBand &band : bands) {
        EXPECT_EQ(band.top, next);
        EXPECT_GE(band.height, 80);
        EXPECT_FALSE(cutsInk(bars, band.top)) << band.top;
        next = band.top + band.height;
    }
    EXPECT_EQ(next, 1000);
}

TEST(TextBandsTest, ChangeBelowLeavesTheCutsAboveInPlace)
{
    QList<std::pair<int, int>> bars;
    for (int top = 5; top + 12 < 1000; top += 18)
        bars.append({top, top + 12});
    const QList<TextBand> before = splitIntoTextBands(barsImage(1000, bars), 160);
    bars.append({700, 760}); // a picture appears low on the screen
    const QList<TextBand> after = splitIntoTextBands(barsImage(1000, bars), 160);
    ASSERT_GE(after.size(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(before[i], after[i]);
}

TEST(TextBandsTest, Shapes)
{
    struct Case {
        const char *name;
        int height;
        QList<std::pair<int, int>> bars;
        int target;
        QList<TextBand> expected;
    };
    const QList<Case> cases {
        {"shorter than one and a half targets: one band", 230, {{10, 20}}, 160, {{0, 230}}},
        {"solid ink: cut at the target", 400, {{0, 400}}, 160, {{0, 160}, {160, 160}, {320, 80}}},
        {"blank run after the target: its middle", 400, {{0, 170}, {180, 400}}, 160, {{0, 175}, {175, 225}}},
        {"short remainder joins the last band", 300, {{0, 230}, {234, 300}}, 160, {{0, 300}}},
        {"empty image", 0, {}, 160, {}},
    };
    for (const Case &c : cases) {
        const QImage image = c.height > 0 ? barsImage(c.height, c.bars) : QImage();
        EXPECT_EQ(splitIntoTextBands(image, c.target), c.expected) << c.name;
    }
}

TEST(TextBandsTest, DominantGreyIsTheBackground)
{
    QImage image(100, 100, QImage::Format_Grayscale8);
    image.fill(30);
    QPainter(&image).fillRect(0, 0, 100, 20, Qt::white);
    EXPECT_EQ(dominantGrey(image), 30);
}

} // namespace text_bands_test
