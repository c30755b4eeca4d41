// What the application delegate does with the debug window: shown with Debug during a
// session, following the panel's level, hidden while the panel is minimized and when the
// session ends. Offscreen, with the demo session.
#include "app/debug/DebugPanelController.h"
#include "app/panel/FloatingPanel.h"
#include "app/panel/WindowResizeFeedbackView.h"
#include "app/session/SessionModel.h"
#include "app/shell/AppDelegate.h"
#include "platform/hotkeys/FakeGlobalHotKeys.h"
#include "platform/tray/FakeStatusItem.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace brivane;

namespace debug_window_in_the_app_test {

class DebugWindowInTheApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        delegate = std::make_unique<AppDelegate>(QStringList {u"brivane"_qs}, std::make_unique<FakeGlobalHotKeys>(),
            std::make_unique<FakeStatusItem>(), std::make_unique<SessionModel>(false), [] {});
        delegate->launch();
    }
    void TearDown() override
    {
        delegate.reset();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] bool debugShown() const
    {
        const QWidget *debug = delegate->debugController()->debugPanel();
        return debug != nullptr && debug->isVisible();
    }

    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(DebugWindowInTheApp, ShownOnlyWithDebugDuringASession)
{
    SessionModel &model = delegate->model();
    ASSERT_NE(delegate->debugController(), nullptr);
    EXPECT_EQ(delegate->debugController()->interview(), delegate->panel());

    model.setDebugEnabled(true); // no session yet
    EXPECT_EQ(delegate->debugController()->debugPanel(), nullptr);
    model.setDebugEnabled(false);

    model.startDemo();
    model.setDebugEnabled(true);
    ASSERT_TRUE(debugShown());
    EXPECT_EQ(DebugPanelController::childWindows(*delegate->panel()).size(), 1);
    // Resizable from its corners, like the panel.
    const QWidget *debug = delegate->debugController()->debugPanel();
    const auto *zones = debug->findChild<WindowResizeFeedbackView *>();
    ASSERT_NE(zones, nullptr);
    EXPECT_EQ(zones->geometry(), debug->rect());
    EXPECT_TRUE(delegate->debugController()->matchesInterviewLevel());

    model.setAlwaysOnTop(true);
    EXPECT_TRUE(delegate->debugController()->matchesInterviewLevel());
    EXPECT_EQ(DebugPanelController::windowLevel(*delegate->debugController()->debugPanel()),
        DebugPanelController::floatingLevel);
    EXPECT_TRUE(debugShown());
    model.setAlwaysOnTop(false);
    EXPECT_TRUE(delegate->debugController()->matchesInterviewLevel());

    model.setDebugEnabled(false);
    EXPECT_FALSE(debugShown());
    EXPECT_TRUE(DebugPanelController::childWindows(*delegate->panel()).isEmpty());

    // The session's end switches Debug off and hides the window.
    model.setDebugEnabled(true);
    ASSERT_TRUE(debugShown());
    delegate->end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->endingInterview(); }, 5000));
    EXPECT_FALSE(model.debugEnabled());
    EXPECT_FALSE(debugShown());
}

TEST_F(DebugWindowInTheApp, HiddenWhileThePanelIsMinimizedAndBackAfterwards)
{
    SessionModel &model = delegate->model();
    QWidget *panel = delegate->panel();
    model.startDemo();
    model.setDebugEnabled(true);
    ASSERT_TRUE(debugShown());

    panel->showMinimized();
    EXPECT_FALSE(debugShown());
    EXPECT_TRUE(model.debugEnabled());
    panel->showNormal();
    EXPECT_TRUE(debugShown());

    // Debug switched on while the panel is minimized waits for the restore.
    model.setDebugEnabled(false);
    panel->showMinimized();
    model.setDebugEnabled(true);
    EXPECT_FALSE(debugShown());
    panel->showNormal();
    EXPECT_TRUE(debugShown());

    delegate->end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->endingInterview(); }, 5000));
}

} // namespace debug_window_in_the_app_test
