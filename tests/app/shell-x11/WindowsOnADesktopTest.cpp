// The application's windows under a window manager (openbox) on the test X server: what the
// desktop's close does to them, and on which desktops the floating windows show.
#include "app/debug/DebugPanelController.h"
#include "app/panel/FloatingPanel.h"
#include "app/panel/InterviewWindowControls.h"
#include "app/session/SessionModel.h"
#include "app/shell/AppDelegate.h"
#include "platform/hotkeys/FakeGlobalHotKeys.h"
#include "platform/system/AllDesktops.h"
#include "platform/tray/FakeStatusItem.h"
#include "support/TestServices.h"
#include "support/WindowManager.h"

#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

using namespace brivane;

namespace windows_on_a_desktop_test {

// Asks the window manager to close a window, as a taskbar's "Close" does; the window manager
// then sends the window WM_DELETE_WINDOW, as it does for Alt+F4.
void closeFromTheTaskbar(const QWidget &window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char *name = "_NET_CLOSE_WINDOW";
    auto *atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = atom->atom;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // a pager or taskbar asks
    std::free(atom);
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&message));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

class WindowsOnADesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BRIVANE_REQUIRE_SERVICE(test::x11Unavailable());
        windowManager = std::make_unique<test::WindowManager>();
        BRIVANE_REQUIRE_SERVICE(windowManager->unavailable());
        auto item = std::make_unique<FakeStatusItem>();
        statusItem = item.get();
        delegate = std::make_unique<AppDelegate>(QStringList {u"brivane"_qs}, std::make_unique<FakeGlobalHotKeys>(),
            std::move(item), std::make_unique<SessionModel>(false), [this] { ++terminations; });
        delegate->launch();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->workspace(), 15000));
    }

    void TearDown() override
    {
        if (delegate && delegate->model().active()) {
            delegate->end();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate->endingInterview(); }, 15000));
        }
        delegate.reset();
        QCoreApplication::processEvents();
        windowManager.reset();
    }

    // A session with the debug window shown beside the panel.
    void showTheDebugWindow()
    {
        delegate->model().startDemo();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->panel(), 15000));
        delegate->model().setDebugEnabled(true);
        debug = delegate->debugController()->debugPanel();
        ASSERT_NE(debug, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(debug, 15000));
    }

    std::unique_ptr<test::WindowManager> windowManager;
    QWidget *debug = nullptr;
    FakeStatusItem *statusItem = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    int terminations = 0;
};

TEST_F(WindowsOnADesktop, ClosingThePanelDuringASessionSendsItToTheTaskbar)
{
    SessionModel &model = delegate->model();
    FloatingPanel *panel = delegate->panel();
    model.startDemo();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 15000));

    closeFromTheTaskbar(*panel);
    // In the taskbar: minimized, and unmapped by the window manager.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isMinimized() && !panel->windowHandle()->isExposed(); }, 15000));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(model.active());
    EXPECT_FALSE(delegate->endingInterview());

    // It comes back from there like any minimized panel.
    delegate->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isMinimized(); }, 15000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 15000));
    EXPECT_TRUE(model.active());
}

TEST_F(WindowsOnADesktop, ClosingTheWorkspaceQuitsOnlyWhenNoTrayIconCouldBringItBack)
{
    closeFromTheTaskbar(*delegate->workspace());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate->workspace()->isVisible(); }, 15000));
    EXPECT_EQ(terminations, 0);
    delegate->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->workspace(), 15000));

    statusItem->setAvailable(false);
    closeFromTheTaskbar(*delegate->workspace());
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 15000));
}

TEST_F(WindowsOnADesktop, DebugWindowFollowsThePanelOntoEveryDesktop)
{
    SessionModel &model = delegate->model();
    FloatingPanel *panel = delegate->panel();
    ASSERT_NO_FATAL_FAILURE(showTheDebugWindow());
    EXPECT_FALSE(shownOnAllDesktops(debug->windowHandle()));

    model.setAlwaysOnTop(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnAllDesktops(panel->windowHandle()); }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnAllDesktops(debug->windowHandle()); }, 15000));
    EXPECT_TRUE(delegate->debugController()->matchesInterviewLevel());

    // Hidden while the panel is in the taskbar and shown again on its return: still on
    // every desktop.
    panel->findChild<InterviewWindowControls *>()->minimizeButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->windowHandle()->isExposed(); }, 15000));
    EXPECT_FALSE(debug->isVisible());
    delegate->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return debug->isVisible(); }, 15000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(debug, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnAllDesktops(debug->windowHandle()); }, 15000));

    model.setAlwaysOnTop(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownOnAllDesktops(debug->windowHandle()); }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownOnAllDesktops(panel->windowHandle()); }, 15000));
}

TEST_F(WindowsOnADesktop, TheDebugWindowReturnsWithThePanelEvenWhenTheDesktopMinimizedItToo)
{
    FloatingPanel *panel = delegate->panel();
    ASSERT_NO_FATAL_FAILURE(showTheDebugWindow());

    panel->findChild<InterviewWindowControls *>()->minimizeButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->windowHandle()->isExposed(); }, 15000));
    ASSERT_FALSE(debug->isVisible());
    // The window manager minimizes a panel's tool windows with it; when it gets there before
    // the debug window is hidden, that window is left minimized. Shown so, the window
    // manager would minimize the panel again with it.
    debug->setWindowState(debug->windowState() | Qt::WindowMinimized);

    delegate->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return debug->isVisible(); }, 15000));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(debug, 15000));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel, 15000));
    EXPECT_FALSE(panel->isMinimized());
    EXPECT_FALSE(debug->isMinimized());
}

} // namespace windows_on_a_desktop_test
