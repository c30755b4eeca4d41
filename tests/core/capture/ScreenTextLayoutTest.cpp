/*
 * Tests for ScreenTextLayout, which takes recognised text lines with normalised boxes, orders them
 * for reading, filters them, picks a crop region and maps that region to pixels. Coordinates run
 * from 0 to 1 with y growing upward, as pixelCrop's flip shows, so a larger y is higher on screen.
 * arrange keeps confident lines that are not chrome and anchors the region on lines that look like
 * code or diagrams. It marks the layout uncertain when a low-confidence line falls inside that
 * region. meanDifference compares two byte buffers.
 */
#include "core/capture/ScreenTextLayout.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace screen_text_layout_test {

// A line whose box is centred at `midY`, starting at `x`.
ScreenTextLine line(const QString &text, double x, double midY, float confidence = 0.9f, double width = 0.3)
{
    // The box is 0.02 high, so its bottom y is midY − 0.01. The width defaults to 0.3.
    return ScreenTextLine {text, confidence, NormalizedRect {x, midY - 0.01, width, 0.02}};
}

QStringList texts(const QList<ScreenTextLine> &lines)
{
    QStringList result;
    for (const ScreenTextLine &l : lines)
        result << l.text;
    return result;
}

TEST(ScreenTextLayoutTest, ReadingOrderTopToBottomThenLeftToRightWithinARow)
{
    // Centres at 0.49 and 0.50 share a row and go left to right by x. The line at 0.52 forms its
    // own row above them, so a 0.02 gap separates rows and a 0.01 gap does not.
    const QList<ScreenTextLine> ordered = ScreenTextLayout::inReadingOrder({
        line(QStringLiteral("right, 0.01 lower"), 0.6, 0.49),
        line(QStringLiteral("left"), 0.1, 0.50),
        line(QStringLiteral("bottom"), 0.1, 0.10),
        line(QStringLiteral("0.02 higher"), 0.8, 0.52),
        line(QStringLiteral("top"), 0.5, 0.90),
    });
    EXPECT_EQ(texts(ordered),
        (QStringList {QStringLiteral("top"), QStringLiteral("0.02 higher"), QStringLiteral("left"),
            QStringLiteral("right, 0.01 lower"), QStringLiteral("bottom")}));
}

TEST(ScreenTextLayoutTest, KeepsConfidentLinesThatAreNotChrome)
{
    // Lines below confidence 0.35 are dropped, as are clock and control labels such as MUTE. A
    // longer word that merely contains one, like Muted, stays.
    const ScreenTextLayout layout = ScreenTextLayout::arrange({
        line(QStringLiteral("kept at 0.35"), 0.1, 0.8, 0.35f),
        line(QStringLiteral("dropped at 0.34"), 0.1, 0.7, 0.34f),
        line(QStringLiteral("10:42 am"), 0.1, 0.6),
        line(QStringLiteral("MUTE"), 0.1, 0.5),
        line(QStringLiteral("Muted"), 0.1, 0.4),
    });
    EXPECT_EQ(texts(layout.kept), (QStringList {QStringLiteral("kept at 0.35"), QStringLiteral("Muted")}));
    // rawText joins the kept lines with newlines, in order.
    EXPECT_EQ(layout.rawText(), QStringLiteral("kept at 0.35\nMuted"));
}

TEST(ScreenTextLayoutTest, CodeLinesAnchorTheCropAwayFromTheEdges)
{
    // At the bottom edge band the code line anchors nothing: the whole image.
    const ScreenTextLayout edge = ScreenTextLayout::arrange({line(QStringLiteral("if (a == b) return;"), 0.2, 0.95)});
    // A code line centred at 0.95 still leaves the whole image as the region.
    EXPECT_EQ(edge.region, (NormalizedRect {0, 0, 1, 1}));

    // In the middle: its box grown by 0.09 on the sides and 0.16 above and below.
    const ScreenTextLayout middle = ScreenTextLayout::arrange({
        line(QStringLiteral("if (a == b) return;"), 0.2, 0.5),
        line(QStringLiteral("Plain words only"), 0.2, 0.3),
    });
    // The code box spans x 0.2–0.5 and y 0.49–0.51. This gives 0.2 − 0.09 = 0.11 and 0.3 + 2 ×
    // 0.09 = 0.48, and the plain line adds nothing.
    EXPECT_NEAR(middle.region.x, 0.11, 1e-9);
    EXPECT_NEAR(middle.region.width, 0.48, 1e-9);
    EXPECT_NEAR(middle.region.y, 0.49 - 0.16, 1e-9);
    EXPECT_NEAR(middle.region.height, 0.02 + 0.32, 1e-9);

    // A diagram word anchors too; the union is clipped to the image.
    const ScreenTextLayout wide = ScreenTextLayout::arrange({
        line(QStringLiteral("System architecture"), 0.0, 0.85),
        line(QStringLiteral("x != y"), 0.8, 0.2, 0.9f, 0.2),
    });
    // Before clipping, the union runs over x from −0.09 to 1.09 and over y from 0.19 − 0.16 = 0.03
    // to 0.86 + 0.16 = 1.02. Clipping leaves x 0–1 and y 0.03–1, so the height is 0.97.
    EXPECT_NEAR(wide.region.x, 0, 1e-9);
    EXPECT_NEAR(wide.region.width, 1, 1e-9);
    EXPECT_NEAR(wide.region.y, 0.03, 1e-9);
    EXPECT_NEAR(wide.region.height, 0.97, 1e-9);
}

TEST(ScreenTextLayoutTest, LowConfidenceInsideTheRegionIsUncertain)
{
    const auto layout = [](float outsideConfidence, float insideConfidence) {
        return ScreenTextLayout::arrange({
            line(QStringLiteral("while (true) {"), 0.3, 0.5),
            line(QStringLiteral("nearby text"), 0.3, 0.6, insideConfidence),
            line(QStringLiteral("far away text"), 0.3, 0.1, outsideConfidence, 0.1),
        });
    };
    // The region around the while line spans y 0.33–0.67, so the line at 0.6 falls inside it.
    // Confidence 0.59 makes the layout uncertain and 0.6 does not. A line can pass the 0.35 keep
    // threshold and still make the layout uncertain.
    EXPECT_TRUE(layout(0.9f, 0.59f).uncertain);
    EXPECT_FALSE(layout(0.9f, 0.6f).uncertain);
    EXPECT_FALSE(layout(0.5f, 0.9f).uncertain) << "outside the region";
    // Without anchors the region is the whole image.
    EXPECT_TRUE(ScreenTextLayout::arrange({line(QStringLiteral("plain"), 0.1, 0.1, 0.5f)}).uncertain);
}

TEST(ScreenTextLayoutTest, PixelCropRoundsOutwardAndStaysInside)
{
    struct Case {
        NormalizedRect region;
        QSize image;
        std::optional<QRect> expected;
    };
    // Fractional edges round outward: x 100.5 floors to 100 and the right edge 200.5 ceils to 201,
    // for a width of 101. A region partly off the image is clipped, so x −500..500 and y −250..250
    // become 0..500 and 0..250. A region fully off the image, or one with zero width, gives
    // nullopt.
    const QList<Case> cases {
        {{0, 0, 1, 1}, {1000, 500}, QRect(0, 0, 1000, 500)},
        // y from the top: (1 - 0.75) × 500 = 125; bottom (1 - 0.25) × 500 = 375.
        {{0.25, 0.25, 0.5, 0.5}, {1000, 500}, QRect(250, 125, 500, 250)},
        {{0.1005, 0.25, 0.1, 0.25}, {1000, 500}, QRect(100, 250, 101, 125)},
        {{-0.5, 0.5, 1.0, 1.0}, {1000, 500}, QRect(0, 0, 500, 250)},
        {{1.5, 0.2, 0.1, 0.1}, {1000, 500}, std::nullopt},
        {{0.2, 0.2, 0, 0.1}, {1000, 500}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScreenTextLayout::pixelCrop(c.region, c.image), c.expected) << c.region.x << "," << c.region.y;
}

TEST(ScreenTextLayoutTest, MeanDifference)
{
    // The result is the mean absolute byte difference scaled to 0–1. A gap of 3 per byte gives
    // 3/255, and 0 against 255 gives 1, so bytes are read as unsigned.
    EXPECT_DOUBLE_EQ(ScreenTextLayout::meanDifference(QByteArray(100, 10), QByteArray(100, 10)), 0.0);
    EXPECT_DOUBLE_EQ(ScreenTextLayout::meanDifference(QByteArray(100, 10), QByteArray(100, 13)), 3.0 / 255.0);
    EXPECT_DOUBLE_EQ(ScreenTextLayout::meanDifference(QByteArray(2, char(0)), QByteArray(2, char(255))), 1.0);
}

} // namespace screen_text_layout_test
