// The screen grab's own X connection on the test X server.
#include "platform/screen/XcbGrabConnection.h"
#include "support/TestServices.h"

#include <QFileInfo>

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace brivane;

namespace xcb_grab_connection_test {

// Whether a round trip to the server comes back.
bool answers(xcb_connection_t *connection)
{
    xcb_get_input_focus_reply_t *reply
        = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool answered = reply != nullptr;
    std::free(reply);
    return answered;
}

TEST(XcbGrabConnectionTest, GoesToQtsDisplayAndStaysOpenWhileUsable)
{
    BRIVANE_REQUIRE_SERVICE(test::x11Unavailable());

    const QByteArray name = XcbGrabConnection::qtDisplayName();
    EXPECT_EQ(name, qgetenv("BRIVANE_TEST_X_DISPLAY"));

    XcbGrabConnection grab;
    xcb_connection_t *connection = grab.open(name);
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(answers(connection));
    EXPECT_EQ(grab.open(name), connection);

    // Broken under it, as when the server drops the client: the next use opens a new one.
    ASSERT_EQ(::shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR), 0);
    EXPECT_FALSE(answers(connection));
    ASSERT_NE(xcb_connection_has_error(connection), 0);
    xcb_connection_t *again = grab.open(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(xcb_connection_has_error(again), 0);
    EXPECT_TRUE(answers(again));
}

TEST(XcbGrabConnectionTest, ADisplayWithoutAServerGivesNoConnection)
{
    QByteArray missing;
    for (int number = 4000; number < 4100 && missing.isEmpty(); ++number)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            missing = ':' + QByteArray::number(number);
    ASSERT_FALSE(missing.isEmpty());

    XcbGrabConnection grab;
    EXPECT_EQ(grab.open(missing), nullptr);
    // Asked again, it tries again and still fails cleanly.
    EXPECT_EQ(grab.open(missing), nullptr);
}

} // namespace xcb_grab_connection_test
