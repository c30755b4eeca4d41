// The delegate on the test X server: a shortcut typed on the keyboard (through XTEST) reaches
// the running session, and the interview panel comes up without taking the focus from the
// window the user is typing in.
#include "app/panel/FloatingPanel.h"
#include "app/session/SessionModel.h"
#include "app/shell/AppDelegate.h"
#include "platform/hotkeys/XcbGlobalHotKeys.h"
#include "platform/tray/FakeStatusItem.h"
#include "support/TestServices.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace brivane;

namespace shell_on_x11_test {

// The keys of the answer shortcut, pressed together by the tests as Alt+Space.
constexpr xcb_keysym_t keysymSpace = 0x20;
constexpr xcb_keysym_t keysymAltL = 0xffe9;

// Another client on the server, typing as a keyboard would.
class Typist
{
public:
    // A second client on the display that Xlib-style DISPLAY names, so key events come from the
    // server as from a keyboard, not through Qt.
    Typist()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection))
    { }
    ~Typist()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    Typist(const Typist &) = delete;
    Typist &operator=(const Typist &) = delete;

    // Presses every key in order, then releases them in reverse, as a person holding a modifier
    // would. A keysym with no keycode on the server becomes keycode 0, and the array from
    // xcb_key_symbols_get_keycode is freed each time.
    void chord(std::initializer_list<xcb_keysym_t> keysyms)
    {
        QList<xcb_keycode_t> codes;
        for (const xcb_keysym_t keysym : keysyms) {
            xcb_keycode_t *found = xcb_key_symbols_get_keycode(m_symbols, keysym);
            codes.append(found != nullptr ? found[0] : xcb_keycode_t(0));
            std::free(found);
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, codes.last(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        for (auto code = codes.crbegin(); code != codes.crend(); ++code)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // XCB buffers requests; waiting for this reply is a round trip that makes the server take
        // the fake key events before chord returns.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // The window that has the keyboard focus on the server.
    xcb_window_t focus()
    {
        auto *reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t window = reply != nullptr ? reply->focus : xcb_window_t(XCB_NONE);
        std::free(reply);
        return window;
    }

private:
    xcb_connection_t *m_connection;
    xcb_key_symbols_t *m_symbols;
};

class ShellOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips the test where no X server is available.
        BRIVANE_REQUIRE_SERVICE(test::x11Unavailable());
        // Real XCB hot keys so the typed chord goes through the global shortcut path; the tray
        // item is a fake.
        delegate = std::make_unique<AppDelegate>(QStringList {u"brivane"_qs}, std::make_unique<XcbGlobalHotKeys>(),
            std::make_unique<FakeStatusItem>(), std::make_unique<SessionModel>(false), [] {});
        delegate->launch();
    }

    void TearDown() override
    {
        // An interview still running is ended and waited for, so the delegate is not destroyed
        // while ending.
        if (delegate && delegate->model().active()) {
            delegate->end();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate->endingInterview(); }, 5000));
        }
        delegate.reset();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] qsizetype manualAnswers() const
    {
        const QList<PromptEntry> &cards = delegate->model().prompts();
        // Counts only cards of kind "Manual request", the kind the shortcut asks for.
        return std::count_if(
            cards.cbegin(), cards.cend(), [](const PromptEntry &card) { return card.kind == u"Manual request"_qs; });
    }

    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(ShellOnX11, AnswerShortcutTypedOnTheKeyboardAsksTheRunningSession)
{
    Typist typist;
    typist.chord({keysymAltL, keysymSpace});
    QTest::qWait(200);
    // With no session running the shortcut adds no card.
    EXPECT_EQ(manualAnswers(), 0);

    delegate->model().startDemo();
    typist.chord({keysymAltL, keysymSpace});
    ASSERT_TRUE(QTest::qWaitFor([&] { return manualAnswers() == 1; }, 3000)) << manualAnswers();
}

TEST_F(ShellOnX11, PanelComesUpWithoutTakingTheFocus)
{
    QWidget editor;
    auto *field = new QLineEdit(&editor);
    editor.resize(300, 80);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    field->setFocus();
    Typist typist;
    // Taken from the server, not from Qt, so the check below covers focus as X sees it.
    const xcb_window_t typingIn = typist.focus();
    ASSERT_EQ(typingIn, xcb_window_t(editor.winId()));

    delegate->model().startDemo();
    FloatingPanel *panel = delegate->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QTest::qWait(100);
    // Focus stays with the editor both on the server and inside Qt after the panel shows.
    EXPECT_EQ(typist.focus(), typingIn);
    EXPECT_EQ(QGuiApplication::focusWindow(), editor.windowHandle());
    EXPECT_EQ(QApplication::focusWidget(), field);

    // Floating and back again leaves the panel shown and the focus where it was.
    delegate->model().setAlwaysOnTop(true);
    delegate->model().setAlwaysOnTop(false);
    QTest::qWait(100);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(typist.focus(), typingIn);
}

} // namespace shell_on_x11_test
