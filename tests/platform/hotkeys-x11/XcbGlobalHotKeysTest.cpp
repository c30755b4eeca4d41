// On the test X server: the shortcuts are grabbed on the root window and a key press made
// through the XTEST extension, as a keyboard would, reaches the registered id.
#include "platform/hotkeys/XcbGlobalHotKeys.h"
#include "support/TestServices.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace brivane;

namespace xcb_global_hot_keys_test {

using Modifier = GlobalHotKeys::Modifier;

constexpr xcb_keysym_t keysymSpace = 0x20;
constexpr xcb_keysym_t keysymShiftL = 0xffe1;
constexpr xcb_keysym_t keysymAltL = 0xffe9;
constexpr xcb_keysym_t keysymSuperL = 0xffeb;
constexpr xcb_keysym_t keysymNumLock = 0xff7f;

// A second client: it types through XTEST and can hold a grab of its own, as another
// program would.
class OtherClient
{
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~OtherClient()
    {
        release();
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    OtherClient(const OtherClient &) = delete;
    OtherClient &operator=(const OtherClient &) = delete;

    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes != nullptr ? codes[0] : xcb_keycode_t(0);
        std::free(codes);
        return code;
    }

    // Presses the keys in order and releases them in reverse, like a hand on a keyboard.
    void chord(std::initializer_list<xcb_keysym_t> keysyms)
    {
        QList<xcb_keycode_t> codes;
        for (const xcb_keysym_t keysym : keysyms) {
            codes.append(keycode(keysym));
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, codes.last(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        for (auto code = codes.crbegin(); code != codes.crend(); ++code) {
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        sync();
    }

    // Keys held down (in order) until release() lets them go in reverse.
    void press(std::initializer_list<xcb_keysym_t> keysyms)
    {
        for (const xcb_keysym_t keysym : keysyms) {
            m_held.append(keycode(keysym));
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, m_held.last(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        sync();
    }
    void release()
    {
        while (!m_held.isEmpty())
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, m_held.takeLast(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    void grab(xcb_keysym_t keysym, quint16 modifiers)
    {
        xcb_grab_key(m_connection, 1, m_root, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        sync();
    }

    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    QList<xcb_keycode_t> m_held;
};

class XcbGlobalHotKeysTest : public ::testing::Test
{
protected:
    void SetUp() override { BRIVANE_REQUIRE_SERVICE(test::x11Unavailable()); }

    static void registerShortcuts(XcbGlobalHotKeys &keys, QList<int> &statuses)
    {
        statuses = {
            keys.registerHotKey(1, Qt::Key_Space, Modifier::Alt),
            keys.registerHotKey(2, Qt::Key_Space, Modifier::Alt | Modifier::Shift),
            keys.registerHotKey(3, Qt::Key_Space, Modifier::Alt | Modifier::Super),
        };
    }
};

TEST_F(XcbGlobalHotKeysTest, EachChordReachesItsIdAndNoOther)
{
    XcbGlobalHotKeys keys;
    ASSERT_TRUE(keys.connected());
    QList<int> statuses;
    registerShortcuts(keys, statuses);
    EXPECT_EQ(statuses, (QList<int> {0, 0, 0}));
    QSignalSpy spy(&keys, &GlobalHotKeys::activated);

    OtherClient typist;
    typist.chord({keysymAltL, keysymSpace});
    ASSERT_TRUE(spy.wait(3000));
    typist.chord({keysymAltL, keysymShiftL, keysymSpace});
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() == 2; }, 3000)) << spy.size();
    typist.chord({keysymAltL, keysymSuperL, keysymSpace});
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() == 3; }, 3000)) << spy.size();
    // Space alone and Shift+Space are not ours.
    typist.chord({keysymSpace});
    typist.chord({keysymShiftL, keysymSpace});
    QTest::qWait(200);
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 3);
}

TEST_F(XcbGlobalHotKeysTest, HeldChordActsOnceWhileTheKeyboardRepeats)
{
    XcbGlobalHotKeys keys;
    ASSERT_EQ(keys.registerHotKey(1, Qt::Key_Space, Modifier::Alt), 0);
    ASSERT_EQ(keys.registerHotKey(2, Qt::Key_Space, Modifier::Alt | Modifier::Shift), 0);
    QSignalSpy spy(&keys, &GlobalHotKeys::activated);

    OtherClient typist;
    typist.press({keysymAltL, keysymSpace});
    // Held until the server has repeated Space a few times.
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys.repeatsIgnored() >= 3 || spy.size() > 1; }, 10000));
    typist.release();
    QTest::qWait(50);
    EXPECT_EQ(spy.size(), 1);

    // Presses of other chords in the same millisecond are not repeats, and the next press of
    // the same chord is a new action (the server stamps events in milliseconds).
    typist.chord({keysymAltL, keysymShiftL, keysymSpace});
    typist.chord({keysymAltL, keysymSpace});
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 3; }, 3000));
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 1);
}

TEST_F(XcbGlobalHotKeysTest, ChordStillMatchesWithNumLockOn)
{
    XcbGlobalHotKeys keys;
    ASSERT_EQ(keys.registerHotKey(1, Qt::Key_Space, Modifier::Alt), 0);
    QSignalSpy spy(&keys, &GlobalHotKeys::activated);

    OtherClient typist;
    if (typist.keycode(keysymNumLock) == 0) {
        GTEST_SKIP() << "the test server's keyboard has no Num Lock key";
    }
    typist.chord({keysymNumLock});
    typist.chord({keysymAltL, keysymSpace});
    const bool arrived = spy.wait(3000);
    typist.chord({keysymNumLock}); // leave the server as it was
    ASSERT_TRUE(arrived);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
}

TEST_F(XcbGlobalHotKeysTest, ChordHeldByAnotherProgramIsRefusedWithTheXErrorAndTheOthersStillWork)
{
    OtherClient other;
    other.grab(keysymSpace, XCB_MOD_MASK_1);

    XcbGlobalHotKeys keys;
    QList<int> statuses;
    registerShortcuts(keys, statuses);
    EXPECT_EQ(statuses, (QList<int> {XCB_ACCESS, 0, 0}));

    QSignalSpy spy(&keys, &GlobalHotKeys::activated);
    other.chord({keysymAltL, keysymShiftL, keysymSpace});
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
}

TEST_F(XcbGlobalHotKeysTest, UnregisteredChordIsGivenBack)
{
    XcbGlobalHotKeys keys;
    ASSERT_EQ(keys.registerHotKey(1, Qt::Key_Space, Modifier::Alt), 0);
    keys.unregisterHotKey(1);

    // Another program can now take the chord, which it could not while it was ours.
    XcbGlobalHotKeys later;
    EXPECT_EQ(later.registerHotKey(1, Qt::Key_Space, Modifier::Alt), 0);
    EXPECT_EQ(keys.registerHotKey(1, Qt::Key_Space, Modifier::Alt), int(XCB_ACCESS));
}

TEST(GlobalHotKeysWithoutKey, KeyOutsideThePrintableRangeIsRefused)
{
    BRIVANE_REQUIRE_SERVICE(test::x11Unavailable());
    XcbGlobalHotKeys keys;
    EXPECT_EQ(keys.registerHotKey(1, Qt::Key_F35, Modifier::Alt), GlobalHotKeys::NoKeyStatus);
}

} // namespace xcb_global_hot_keys_test
