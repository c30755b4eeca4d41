/*
 * Table test of AutomaticCapturePolicy::audioDisplay. The current display is kept while it is
 * available; otherwise the first available display is chosen, and nothing is chosen when none is
 * available.
 */
#include "core/capture/AutomaticCapturePolicy.h"

#include <gtest/gtest.h>

namespace brivane {
namespace automatic_capture_policy_test {

TEST(AutomaticCapturePolicy, FollowsTheCurrentDisplayWhileItIsAvailable)
{
    struct Case {
        QList<quint32> available;
        std::optional<quint32> current;
        std::optional<quint32> expected;
    };
    const Case cases[] = {
        {{}, 5u, std::nullopt},
        {{}, std::nullopt, std::nullopt},
        {{3, 5}, 7u, 3u},
        {{3, 5}, 5u, 5u},
        {{3, 5}, std::nullopt, 3u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutomaticCapturePolicy::audioDisplay(c.available, c.current), c.expected);
}

} // namespace
} // namespace brivane
