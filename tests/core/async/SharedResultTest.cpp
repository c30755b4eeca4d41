/*
 * Tests SharedResult, a slot that is set once and can be co_awaited by any number of coroutines.
 * set() resumes every waiter before it returns, in the order they began waiting, and reports
 * whether this call supplied the value. A resumed waiter may destroy the slot while set() is still
 * delivering to the rest.
 */
#include "core/async/SharedResult.h"

#include <QCoroTask>
#include <QString>

#include <gtest/gtest.h>

using namespace brivane;

namespace shared_result_test {

// Takes the slot by value. waiting() on the caller's slot counts this awaiter, so copies share one
// state.
QCoro::Task<void> awaitInto(SharedResult<QString> slot, QStringList *log, QString name)
{
    const QString value = co_await slot;
    log->append(name + u'=' + value);
}

TEST(SharedResultTest, EveryAwaiterGetsTheValueInTheOrderItWaited)
{
    SharedResult<QString> slot;
    QStringList log;
    auto first = awaitInto(slot, &log, QStringLiteral("first"));
    auto second = awaitInto(slot, &log, QStringLiteral("second"));
    EXPECT_EQ(slot.waiting(), 2u);
    EXPECT_TRUE(log.isEmpty());

    EXPECT_TRUE(slot.set(QStringLiteral("v")));
    EXPECT_EQ(log, (QStringList {"first=v", "second=v"}));
    EXPECT_EQ(slot.waiting(), 0u);

    // Later awaiters get the value at once; a second set changes nothing.
    EXPECT_FALSE(slot.set(QStringLiteral("w")));
    auto late = awaitInto(slot, &log, QStringLiteral("late"));
    EXPECT_EQ(log.last(), QStringLiteral("late=v"));
}

TEST(SharedResultTest, AWaiterMayDestroyTheSlotWhileItIsBeingSet)
{
    using Owner = std::unique_ptr<SharedResult<QString>>;
    auto owner = std::make_unique<SharedResult<QString>>();
    QStringList log;
    const auto waiter = [](Owner *slot, QStringList *out, bool destroys) -> QCoro::Task<void> {
        // The waiter holds a pointer to the owning unique_ptr so that the first waiter can destroy
        // the slot. The second waiter must still receive "x" after that.
        const QString value = co_await **slot;
        if (destroys)
            slot->reset();
        out->append(value);
    };
    auto first = waiter(&owner, &log, true);
    auto second = waiter(&owner, &log, false);
    owner->set(QStringLiteral("x"));
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(log, (QStringList {"x", "x"}));
}

} // namespace shared_result_test
