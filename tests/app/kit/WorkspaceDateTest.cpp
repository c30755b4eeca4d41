/*
 * Checks that WorkspaceDate::text turns an optional timestamp into "Updated" plus the date in the
 * given locale. The day is taken in the given time zone: 23:30 at -02:00 is 01:30 UTC on Mar 6. A
 * missing stamp reads "Saved on this computer". A stamp lacking a time, a Z or offset, or the T,
 * or holding month 13, falls back to "Saved".
 */
#include "app/kit/WorkspaceDate.h"

#include "core/foundation/LocalizedDate.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(WorkspaceDate, DateLineOfASyncedRecord)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    struct Case {
        std::optional<QString> stamp;
        QString text;
    };
    const Case cases[] = {
        {std::nullopt, "Saved on this computer"},
        {"2026-03-05T14:07:09Z", "Updated Mar 5, 2026"},
        {"2026-03-05T14:07:09.123Z", "Updated Mar 5, 2026"},
        {"2026-03-05T14:07:09.123456+00:00", "Updated Mar 5, 2026"},
        {"2026-03-05T23:30:00-02:00", "Updated Mar 6, 2026"},
        {"yesterday", "Saved"},
        {"", "Saved"},
        {"2026-03-05", "Saved"},
        {"2026-03-05T14:07:09", "Saved"},
        {"2026-13-05T14:07:09Z", "Saved"},
        {"2026-03-05 14:07:09Z", "Saved"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkspaceDate::text(c.stamp, us, utc), c.text) << c.stamp.value_or("none").toStdString();

    // The day is the user's: a late UTC stamp is already the next day further east.
    EXPECT_EQ(WorkspaceDate::text(QStringLiteral("2026-03-05T23:30:00Z"), us, QTimeZone("Asia/Tokyo")),
        QStringLiteral("Updated Mar 6, 2026"));
    EXPECT_EQ(WorkspaceDate::text(
                  QStringLiteral("2026-03-05T14:07:09Z"), QLocale(QLocale::English, QLocale::UnitedKingdom), utc),
        QStringLiteral("Updated 5 Mar 2026"));
}
