/*
 * Tests CancelToken. cancel() sets a flag that every copy shares. Handlers registered with
 * onCancel against a context QObject run on a later event-loop turn, not inside cancel(). The
 * tests pump the event loop with test::waitUntil and test::processEventsFor before checking a
 * handler. Dropping a registration or destroying its context before the posted run stops the
 * handler. A cancel from another thread still runs the handler on the context's thread.
 */
#include "core/async/CancelToken.h"

#include "support/AsyncTest.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;

TEST(CancelToken, RunsHandlersOnceOnALaterTurnNeverInsideCancel)
{
    CancelToken token;
    QObject context;
    int runs = 0;
    // The registration is kept alive for the whole test, because releasing it would stop the
    // handler from running, as the fourth test shows.
    auto registration = token.onCancel(&context, [&] { ++runs; });

    EXPECT_FALSE(token.isCancelled());
    token.cancel();
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(runs, 0) << "a handler must not run inside cancel()";
    ASSERT_TRUE(test::waitUntil([&] { return runs > 0; }));
    // The second cancel() would have posted a second run by now.
    test::processEventsFor(20ms);
    EXPECT_EQ(runs, 1);
}

TEST(CancelToken, CopiesShareTheFlag)
{
    CancelToken token;
    const CancelToken copy = token;
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(token, copy);
    EXPECT_NE(token, CancelToken());
}

TEST(CancelToken, ARegistrationMadeAfterCancellationStillRuns)
{
    CancelToken token;
    token.cancel();
    QObject context;
    bool ran = false;
    auto registration = token.onCancel(&context, [&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(test::waitUntil([&] { return ran; }));
}

TEST(CancelToken, NothingRunsOnceTheRegistrationOrTheContextIsGone)
{
    CancelToken token;
    QObject context;
    auto dropped = std::make_unique<QObject>();
    int runs = 0;
    // The kept handler adds 10 and the other two add 1 each. A final count of exactly 10 therefore
    // proves that neither the released registration nor the one with the destroyed context ran.
    auto released = token.onCancel(&context, [&] { ++runs; });
    auto withDroppedContext = token.onCancel(dropped.get(), [&] { ++runs; });
    auto kept = token.onCancel(&context, [&] { runs += 10; });

    token.cancel();
    // Released after cancel() posted it, before it ran.
    released.reset();
    // Destroying the context QObject drops its already posted handler, just as releasing the
    // registration does.
    dropped.reset();
    ASSERT_TRUE(test::waitUntil([&] { return runs >= 10; }));
    EXPECT_EQ(runs, 10);
}

TEST(CancelToken, CancelFromAnotherThreadRunsTheHandlerOnTheContextsThread)
{
    CancelToken token;
    QObject context;
    QThread *ranOn = nullptr;
    auto registration = token.onCancel(&context, [&] { ranOn = QThread::currentThread(); });

    // The lambda captures the token by value. The copy shares the flag, so cancelling it on the
    // worker thread cancels the token registered above.
    std::unique_ptr<QThread> worker(QThread::create([token] { token.cancel(); }));
    worker->start();
    worker->wait();
    // The handler is delivered through the event loop of the context's thread, which is this test
    // thread, so waitUntil must pump events here for it to run.
    ASSERT_TRUE(test::waitUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QThread::currentThread());
}
