// The frameless panel's chrome offscreen: corner zones, moving, resizing and the controls.
#include "app/look/GlassContainer.h"
#include "app/panel/FloatingPanel.h"
#include "app/panel/InterviewWindowControls.h"
#include "app/panel/WindowDragHandle.h"
#include "app/panel/WindowResizeFeedbackView.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace brivane;

namespace window_chrome_test {

using Zone = WindowResizeFeedbackView::Zone;

// Each corner is a pair of edges, the form cornerAt returns and cursorFor takes.
const Qt::Edges topLeft = Qt::TopEdge | Qt::LeftEdge;
const Qt::Edges topRight = Qt::TopEdge | Qt::RightEdge;
const Qt::Edges bottomLeft = Qt::BottomEdge | Qt::LeftEdge;
const Qt::Edges bottomRight = Qt::BottomEdge | Qt::RightEdge;

TEST(WindowResizeFeedbackView, CornerZonesAreLsOfEighteenBySixAtEachCorner)
{
    // Each corner is an L of two rectangles: an 18 by 6 strip along the horizontal edge and a 6 by
    // 12 strip beside it along the vertical edge. At 940 by 610 the right strips start at 940 - 18
    // = 922 and 940 - 6 = 934, the bottom strip at 610 - 6 = 604, and the lower vertical strip at
    // 604 - 12 = 592.
    const QList<Zone> expected = {
        {QRect(0, 0, 18, 6), topLeft},
        {QRect(0, 6, 6, 12), topLeft},
        {QRect(922, 0, 18, 6), topRight},
        {QRect(934, 6, 6, 12), topRight},
        {QRect(0, 604, 18, 6), bottomLeft},
        {QRect(0, 592, 6, 12), bottomLeft},
        {QRect(922, 604, 18, 6), bottomRight},
        {QRect(934, 592, 6, 12), bottomRight},
    };
    EXPECT_EQ(WindowResizeFeedbackView::zones(QSize(940, 610)), expected);

    struct Case {
        QPoint point;
        std::optional<Qt::Edges> corner;
    };
    // Boundary points one pixel past each arm: (18, 0) is past the 18 wide strip, (6, 17) past the
    // 6 wide arm, (5, 18) below it, and (921, 0) left of 922. (470, 0) is on the top edge, but
    // only corners resize.
    const QList<Case> cases = {
        {{0, 0}, topLeft},
        {{17, 5}, topLeft},
        {{18, 0}, std::nullopt},
        {{5, 17}, topLeft},
        {{6, 17}, std::nullopt},
        {{5, 18}, std::nullopt},
        {{939, 0}, topRight},
        {{921, 0}, std::nullopt},
        {{0, 609}, bottomLeft},
        {{939, 609}, bottomRight},
        {{934, 592}, bottomRight},
        {{470, 305}, std::nullopt},
        {{470, 0}, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WindowResizeFeedbackView::cornerAt(QSize(940, 610), c.point), c.corner)
            << c.point.x() << "," << c.point.y();
    }
    // The top-left and bottom-right corners share the down-right diagonal cursor; the other two
    // use the opposite diagonal.
    EXPECT_EQ(WindowResizeFeedbackView::cursorFor(topLeft), Qt::SizeFDiagCursor);
    EXPECT_EQ(WindowResizeFeedbackView::cursorFor(bottomRight), Qt::SizeFDiagCursor);
    EXPECT_EQ(WindowResizeFeedbackView::cursorFor(topRight), Qt::SizeBDiagCursor);
    EXPECT_EQ(WindowResizeFeedbackView::cursorFor(bottomLeft), Qt::SizeBDiagCursor);
}

// A floating panel whose content is one button covering it, shown at a known place.
class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<FloatingPanel>();
        // The 700 by 400 minimum is the limit the top-left shrink in
        // CornersResizeWhileClicksElsewhereReachTheContent stops at.
        panel->setMinimumSize(700, 400);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        button = new QPushButton(QStringLiteral("Content"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
        handle = new WindowDragHandle;
        handle->setFixedHeight(43);
        // The 43 px drag handle sits above the button, so the button fills the rest of the
        // content.
        layout->insertWidget(0, handle);
        panel->setContent(content);
        // The same 940 by 610 size as the zone test, so the zone coordinates worked out there hold
        // for mouse events on this panel.
        panel->setGeometry(100, 100, 940, 610);
        panel->show();
        // Mouse events sent before the window is exposed may not reach its widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        overlay = panel->resizeZones();
        ASSERT_NE(overlay, nullptr);
    }

    QWindow *window() const { return panel->windowHandle(); }

    std::unique_ptr<FloatingPanel> panel;
    QPushButton *button = nullptr;
    WindowDragHandle *handle = nullptr;
    WindowResizeFeedbackView *overlay = nullptr;
};

TEST_F(PanelFixture, PanelIsFramelessShowsWithoutActivationAndFloatsInPlace)
{
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->content()->parentWidget(), panel->container());
    // The resize overlay spans the whole panel, so its zones are in panel coordinates.
    EXPECT_EQ(overlay->geometry(), panel->rect());

    panel->setFloating(true);
    EXPECT_TRUE(panel->isVisible());
    // The stay-on-top flag is checked on both the native window and the widget.
    EXPECT_TRUE(window()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel->level(), FloatingPanel::floatingLevel);
    panel->setFloating(false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(window()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel->level(), FloatingPanel::normalLevel);

    QList<bool> minimized;
    // minimizedChanged must report the minimize and the restore, in that order.
    QObject::connect(
        panel.get(), &FloatingPanel::minimizedChanged, panel.get(), [&](bool value) { minimized.append(value); });
    panel->showMinimized();
    panel->showNormal();
    EXPECT_EQ(minimized, (QList<bool> {true, false}));
}

TEST_F(PanelFixture, CornersResizeWhileClicksElsewhereReachTheContent)
{
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, panel.get(), [&] { ++clicks; });
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(470, 300));
    EXPECT_EQ(clicks, 1);
    // Just inside the edge but outside the corner zones.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(470, 607));
    EXPECT_EQ(clicks, 2);

    // Points of the zones inside the rounded shape (an opaque panel is cut to it).
    QTest::mouseMove(window(), QPoint(930, 607));
    // (930, 607) falls in the bottom-right horizontal arm (x 922 to 939, y 604 to 609); (8, 607)
    // falls in the bottom-left one.
    EXPECT_EQ(overlay->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(window(), QPoint(8, 607));
    EXPECT_EQ(overlay->cursor().shape(), Qt::SizeBDiagCursor);

    // Bottom right grows the window; the press does not click the content.
    QTest::mousePress(window(), Qt::LeftButton, {}, QPoint(930, 607));
    // A drag of (60, 40) from the bottom-right corner keeps the top-left at (100, 100) and grows
    // 940 by 610 to 1000 by 650.
    QTest::mouseMove(window(), QPoint(990, 647));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, QPoint(990, 647));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(panel->geometry(), QRect(100, 100, 1000, 650));

    // The zones follow the new size; top left shrinks, but not below the minimum size.
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1000, 650));
    // In the new size the bottom-right arm spans x 982 to 999 and y 644 to 649, so (990, 647) is
    // inside it.
    QTest::mouseMove(window(), QPoint(990, 647));
    EXPECT_EQ(overlay->cursor().shape(), Qt::SizeFDiagCursor);
    // (8, 3) is in the top-left horizontal arm. A drag of (500, 400) would give 500 by 250, so the
    // size stops at the 700 by 400 minimum while the right and bottom edges stay at 1100 and 750;
    // the top-left ends at (400, 350).
    QTest::mousePress(window(), Qt::LeftButton, {}, QPoint(8, 3));
    // The target is taken in global coordinates before the move, because once the top-left edge
    // moves, the same local point names another place on screen.
    const QPoint pointer = panel->mapToGlobal(QPoint(508, 403));
    QTest::mouseMove(window(), QPoint(508, 403));
    // The window moved under the pointer; the release happens where the pointer is.
    QTest::mouseRelease(window(), Qt::LeftButton, {}, panel->mapFromGlobal(pointer));
    EXPECT_EQ(panel->geometry(), QRect(400, 350, 700, 400));
}

TEST_F(PanelFixture, DragHandleMovesTheWindow)
{
    EXPECT_EQ(handle->toolTip(), QStringLiteral("Drag to move the interview window"));
    EXPECT_EQ(handle->accessibleName(), QStringLiteral("Move interview window"));
    EXPECT_EQ(handle->cursor().shape(), Qt::OpenHandCursor);

    // A point inside the 43 px handle, mapped to the panel's coordinates, where the window's mouse
    // events are addressed.
    const QPoint start = handle->mapTo(panel.get(), QPoint(300, 20));
    QTest::mousePress(window(), Qt::LeftButton, {}, start);
    // The window follows the pointer, so the pointer stays over the same spot of it.
    QTest::mouseMove(window(), start + QPoint(40, 25));
    // The window moved by (40, 25) with the pointer, so the pointer is again over the local point
    // start; the position becomes (100 + 40, 100 + 25) and the size is unchanged.
    QTest::mouseRelease(window(), Qt::LeftButton, {}, start);
    EXPECT_EQ(panel->pos(), QPoint(140, 125));
    EXPECT_EQ(panel->size(), QSize(940, 610));
}

TEST(InterviewWindowControls, EachControlRunsItsActionOncePerClickAndSaysWhatItDoes)
{
    int closes = 0;
    int minimizes = 0;
    // The first callback is the close action and the second is the minimize action.
    InterviewWindowControls controls([&] { ++closes; }, [&] { ++minimizes; });
    controls.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controls));

    struct Case {
        WindowControlButton *button;
        const char *symbol;
        const char *name;
        const char *help;
    };
    const QList<Case> cases = {
        {controls.closeButton(), "xmark", "End interview and close", "End this interview and return to Prepare"},
        {controls.minimizeButton(), "minus", "Minimize interview",
            "Minimize to the taskbar; transcription continues. Restore from the taskbar or the brivane menu."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.button->symbol(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(c.button->accessibleName(), QString::fromUtf8(c.name));
        EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.help));
        EXPECT_EQ(c.button->size(), QSize(22, 30));
    }
    // The whole 22 × 30 frame is clickable, not only the circle.
    QTest::mouseClick(controls.closeButton(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(minimizes, 0);
    // (20, 28) is near the far corner of the 22 by 30 frame; the click without a position hits its
    // centre, so minimize counts two.
    QTest::mouseClick(controls.minimizeButton(), Qt::LeftButton, {}, QPoint(20, 28));
    QTest::mouseClick(controls.minimizeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(minimizes, 2);
}

} // namespace window_chrome_test
