/*
 * Tests two small decision types for screen access. ScreenAccessCheck is a value for the state of
 * the last access check. It gives a message and an icon name per state, and its equality also
 * compares a ready check's display count and time. ScreenPermissionGate maps whether access is
 * granted and whether the user asked into the next action. It asks the system once, and only on a
 * user request, and requires a restart after capture was rejected.
 */
#include "core/capture/ScreenAccessCheck.h"
#include "core/capture/ScreenPermissionGate.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(ScreenAccessCheckTest, MessagesAndIcons)
{
    // A fixed UTC time lets two ready checks be compared by timestamp.
    const QDateTime at(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    struct Case {
        ScreenAccessCheck check;
        QString message;
        QString icon;
    };
    const QList<Case> cases {
        {ScreenAccessCheck::ready(1, at), QStringLiteral("Screen access ready · 1 display available."),
            QStringLiteral("checkmark.circle.fill")},
        {ScreenAccessCheck::ready(2, at), QStringLiteral("Screen access ready · 2 displays available."),
            QStringLiteral("checkmark.circle.fill")},
        {ScreenAccessCheck::idle(), QStringLiteral("Check access before starting, or let it connect automatically."),
            QStringLiteral("info.circle")},
        {ScreenAccessCheck::checking(), QStringLiteral("Checking screen access… Look for a system permission dialog."),
            QStringLiteral("info.circle")},
        {ScreenAccessCheck::failed(),
            QStringLiteral("Screen access could not be verified. See the recovery steps above, then check again."),
            QStringLiteral("exclamationmark.circle")},
        {ScreenAccessCheck::cancelled(), QStringLiteral("Check cancelled. You can check again at any time."),
            QStringLiteral("info.circle")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.check.message(), c.message);
        EXPECT_EQ(c.check.icon(), c.icon);
    }
    // A default-constructed check equals the idle state.
    EXPECT_EQ(ScreenAccessCheck(), ScreenAccessCheck::idle());
    EXPECT_EQ(ScreenAccessCheck::ready(2, at), ScreenAccessCheck::ready(2, at));
    // Ready checks differ when either their time, here one second apart, or their display count
    // differs.
    EXPECT_NE(ScreenAccessCheck::ready(2, at), ScreenAccessCheck::ready(2, at.addSecs(1)));
    EXPECT_NE(ScreenAccessCheck::ready(2, at), ScreenAccessCheck::ready(1, at));
    EXPECT_NE(ScreenAccessCheck::failed(), ScreenAccessCheck::cancelled());
}

TEST(ScreenPermissionGateTest, AsksOnceOnlyForTheUserAndRestartsAfterARejection)
{
    using Action = ScreenPermissionGate::Action;
    ScreenPermissionGate gate;
    // With neither access nor a user request, the gate points to settings and does not mark access
    // as requested.
    EXPECT_EQ(gate.action(false, false), Action::openSettings);
    EXPECT_FALSE(gate.requested);
    EXPECT_EQ(gate.action(true, false), Action::loadSources);
    EXPECT_EQ(gate.action(false, true), Action::requestAccess);
    EXPECT_TRUE(gate.requested);
    // A repeated user request after the system was asked goes to settings instead of asking again.
    EXPECT_EQ(gate.action(false, true), Action::openSettings);
    EXPECT_EQ(gate.action(true, true), Action::loadSources);

    gate.captureRejected();
    // After a capture rejection, all four combinations of inputs yield restart.
    for (const bool granted : {true, false})
        for (const bool user : {true, false})
            EXPECT_EQ(gate.action(granted, user), Action::restart);
    EXPECT_TRUE(gate.rejectedByCapture);
}
