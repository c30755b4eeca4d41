/*
 * Submits 1000 jobs from the test thread, then lets the queue go out of scope. The results are
 * read right afterwards, so the destructor must run every queued job first, in submission order,
 * on a thread other than the caller.
 */
#include "core/foundation/SerialWorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace brivane;

TEST(SerialWorkQueue, RunsJobsInOrderOnItsOwnThreadAndDrainsWhenDestroyed)
{
    std::vector<int> order; // touched only by the worker
    // Atomic because the worker writes it while this thread reads it afterwards.
    std::atomic<bool> onCaller = false;
    QThread *caller = QThread::currentThread();
    {
        SerialWorkQueue queue(QStringLiteral("test.queue"), QThread::LowPriority);
        for (int n = 0; n < 1000; ++n) {
            queue.submit([&, n] {
                if (QThread::currentThread() == caller)
                    onCaller = true;
                order.push_back(n);
            });
        }
    }
    ASSERT_EQ(order.size(), 1000u);
    for (int n = 0; n < 1000; ++n)
        EXPECT_EQ(order[size_t(n)], n);
    EXPECT_FALSE(onCaller);
}
