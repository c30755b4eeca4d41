/*
 * Tests AutomaticCapture with fixed layouts and listings. display() first picks the listed screen
 * under the pointer in the DisplayLayout. Failing that, it keeps a still-listed previous choice,
 * then falls back to the main display, then to the first listed. Screen frames are half-open, so
 * an edge point belongs to the neighbouring screen. screenshotSize turns a display's point size
 * and scale into pixels, capped at 3840.
 */
#include "core/capture/AutomaticCapture.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace automatic_capture_test {

// Two screens side by side, 1 on the left (main), 2 on the right; 3 below screen 1.
DisplayLayout layoutWithPointer(QPointF pointer)
{
    return DisplayLayout {{CaptureDisplay {1, QRectF(0, 0, 1440, 900)}, CaptureDisplay {2, QRectF(1440, 0, 1920, 1080)},
                              CaptureDisplay {3, QRectF(0, 900, 1440, 900)}},
        pointer, 1};
}

ShareableContent listing(const QList<quint32> &ids)
{
    ShareableContent content;
    for (const quint32 id : ids)
        content.displays.append(ShareableDisplay {id, QSizeF(1440, 900), 2});
    return content;
}

TEST(AutomaticCaptureTest, DisplayChoice)
{
    struct Case {
        const char *name;
        QList<quint32> listed;
        QPointF pointer;
        std::optional<quint32> previous;
        std::optional<quint32> mainDisplay;
        std::optional<quint32> expected;
    };
    const QList<Case> cases {
        {"pointer on a listed screen wins over the previous one", {1, 2}, {2000, 500}, 1, 1, 2},
        {"pointer on an unlisted screen keeps the previous one", {1, 3}, {2000, 500}, 3, 1, 3},
        {"no previous and pointer outside: the main display", {1, 2}, {-50, -50}, std::nullopt, 1, 1},
        {"main not listed: the first listed", {3, 2}, {-50, -50}, std::nullopt, 1, 3},
        {"previous no longer listed: the main display", {1, 2}, {-50, -50}, 7, 1, 1},
        {"no main display known: the first listed", {2, 1}, {-50, -50}, std::nullopt, std::nullopt, 2},
        {"nothing listed", {}, {100, 100}, 1, 1, std::nullopt},
        // Frames are half-open: the right edge of screen 1 is screen 2, its bottom edge screen 3.
        {"right edge belongs to the right screen", {1, 2, 3}, {1440, 10}, 1, 1, 2},
        {"last column inside", {1, 2, 3}, {1439.5, 10}, 2, 1, 1},
        {"bottom edge belongs to the screen below", {1, 2, 3}, {10, 900}, 1, 1, 3},
        {"last row inside", {1, 2, 3}, {10, 899.5}, 3, 1, 1},
    };
    for (const Case &c : cases) {
        DisplayLayout layout = layoutWithPointer(c.pointer);
        layout.mainDisplayId = c.mainDisplay;
        const auto chosen = AutomaticCapture::display(listing(c.listed), c.previous, layout);
        // Compares ids only, with no choice mapped to nullopt so that both sides have the same
        // type.
        EXPECT_EQ(chosen ? std::optional<quint32>(chosen->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST(AutomaticCaptureTest, ScreenshotSizeKeepsNativePixelsUpTo3840)
{
    struct Case {
        QSizeF points;
        double scale;
        QSize expected;
    };
    // Worked case: 2560x1440 at scale 2 is 5120x2880 native pixels, scaled so the wider side is
    // 3840, giving 3840x2160. 1512x982 at scale 2 stays native at 3024x1964. Zero and 1x1 sizes
    // both come out as 2x2.
    const QList<Case> cases {
        {{1512, 982}, 2, {3024, 1964}},
        {{2560, 1440}, 2, {3840, 2160}},
        {{1280, 800}, 1, {1280, 800}},
        {{0, 0}, 2, {2, 2}},
        {{3840, 2160}, 1, {3840, 2160}},
        {{1, 1}, 1, {2, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutomaticCapture::screenshotSize(ShareableDisplay {1, c.points, c.scale}), c.expected)
            << c.points.width();
}

} // namespace automatic_capture_test
