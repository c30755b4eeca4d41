// On the test X server (no window manager): the all-desktops state is written into the
// window's _NET_WM_STATE before it is mapped, and Qt's own states at show keep it.
#include "platform/system/AllDesktops.h"
#include "app/panel/FloatingPanel.h"
#include "support/TestServices.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace brivane;

namespace all_desktops_test {

class AllDesktops : public ::testing::Test
{
protected:
    void SetUp() override { BRIVANE_REQUIRE_SERVICE(test::x11Unavailable()); }
};

TEST_F(AllDesktops, StateSetBeforeMappingSurvivesTheShowAndCanBeTakenBack)
{
    QWindow window;
    window.setFlag(Qt::WindowStaysOnTopHint);
    window.create();
    EXPECT_FALSE(shownOnAllDesktops(&window));
    setShownOnAllDesktops(&window, true);
    EXPECT_TRUE(shownOnAllDesktops(&window));
    setShownOnAllDesktops(&window, true);
    EXPECT_TRUE(shownOnAllDesktops(&window));
    setShownOnAllDesktops(&window, false);
    EXPECT_FALSE(shownOnAllDesktops(&window));

    setShownOnAllDesktops(&window, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(shownOnAllDesktops(&window));
}

TEST_F(AllDesktops, FloatingPanelJoinsEveryDesktopEachTimeItShows)
{
    FloatingPanel panel;
    panel.resize(700, 400);
    panel.setFloating(true);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(shownOnAllDesktops(panel.windowHandle()));
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    // A withdrawn window loses its state; the next show sets it again.
    panel.hide();
    setShownOnAllDesktops(panel.windowHandle(), false);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(shownOnAllDesktops(panel.windowHandle()));

    panel.hide();
    panel.setFloating(false);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_FALSE(shownOnAllDesktops(panel.windowHandle()));
}

} // namespace all_desktops_test
