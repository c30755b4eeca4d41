/*
 * Tests LiveInputLoop, which calls a set of operations on an injected clock. Each operation gets a
 * first call, flagged true, on a turn after start(). Its next call comes one interval after its
 * previous call finished, independently of the others. Restarting, stopping or destroying the loop
 * ends the old schedule, while a call already running may finish. Recorder logs each call and can
 * hold one open on a OneShot until the test releases it.
 */
#include "core/capture/LiveInputLoop.h"

#include "core/async/ManualClock.h"
#include "core/async/OneShot.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;

namespace live_input_loop_test {

// Records every call of one operation; while `blocking`, a call waits until finished by hand.
struct Recorder {
    // The flag each call received, true only for the first call after start().
    QList<bool> calls;
    bool blocking = false;
    std::optional<OneShot<bool>> running;

    LiveInputLoop::Operation operation()
    {
        return [this](bool first) { return call(first); };
    }

    QCoro::Task<void> call(bool first)
    {
        calls.append(first);
        if (blocking) {
            running.emplace();
            // The copy shares the OneShot's state, so finishRunning setting its own copy resumes
            // this await.
            OneShot<bool> finish = *running;
            co_await finish;
        }
    }

    void finishRunning()
    {
        if (running) {
            // Copying before the reset keeps the state reachable for set() once the optional is
            // cleared.
            OneShot<bool> finish = *running;
            running.reset();
            finish.set(true);
        }
    }
};

TEST(LiveInputLoopTest, CallsEachOperationAtOnceThenOneIntervalAfterEachCall)
{
    auto clock = std::make_shared<ManualClock>();
    LiveInputLoop loop(clock);
    Recorder microphone;
    Recorder speech;
    Recorder meeting;
    meeting.blocking = true;
    loop.start(5s, {microphone.operation(), speech.operation(), meeting.operation()});
    EXPECT_TRUE(microphone.calls.isEmpty()) << "the first calls come after start() returns";
    ASSERT_TRUE(test::waitUntil(
        [&] { return !microphone.calls.isEmpty() && !speech.calls.isEmpty() && !meeting.calls.isEmpty(); }));
    EXPECT_EQ(microphone.calls, QList<bool> {true});
    EXPECT_EQ(speech.calls, QList<bool> {true});
    EXPECT_EQ(meeting.calls, QList<bool> {true});

    // At 5 s the two non-blocking operations get their second call. The meeting operation is still
    // in its first call, so no interval has started for it.
    clock->advance(5s);
    EXPECT_EQ(microphone.calls, (QList<bool> {true, false}));
    EXPECT_EQ(speech.calls, (QList<bool> {true, false}));
    EXPECT_EQ(meeting.calls, QList<bool> {true}) << "still in its first call";

    // The meeting operation finishes 2 s late: its next call is 5 s after that.
    clock->advance(2s);
    meeting.finishRunning();
    // Meeting finished at 7 s, so its next call is due at 12 s: no call at 11 s, one after another
    // second. Microphone, called at 0 and 5 s, gets its third call at 10 s.
    clock->advance(4s);
    EXPECT_EQ(meeting.calls, QList<bool> {true});
    clock->advance(1s);
    EXPECT_EQ(meeting.calls, (QList<bool> {true, false}));
    EXPECT_EQ(microphone.calls, (QList<bool> {true, false, false}));
    // Releases the second blocking call so that no coroutine is left waiting when the test ends.
    meeting.finishRunning();
}

TEST(LiveInputLoopTest, RestartEndsTheOldTasks)
{
    auto clock = std::make_shared<ManualClock>();
    LiveInputLoop loop(clock);
    Recorder old;
    loop.start(5s, {old.operation()});
    ASSERT_TRUE(test::waitUntil([&] { return !old.calls.isEmpty(); }));
    Recorder fresh;
    loop.start(5s, {fresh.operation()});
    ASSERT_TRUE(test::waitUntil([&] { return !fresh.calls.isEmpty(); }));
    // Twenty seconds after the restart, the fresh operation gets four more calls, at 5, 10, 15 and
    // 20 s, and the old one gets none.
    clock->advance(20s);
    EXPECT_EQ(old.calls, QList<bool> {true});
    EXPECT_EQ(fresh.calls, (QList<bool> {true, false, false, false, false}));
}

TEST(LiveInputLoopTest, StopLetsARunningCallFinishAndCallsNothingMore)
{
    auto clock = std::make_shared<ManualClock>();
    Recorder recorder;
    recorder.blocking = true;
    {
        LiveInputLoop loop(clock);
        loop.start(5s, {recorder.operation()});
        ASSERT_TRUE(test::waitUntil([&] { return !recorder.calls.isEmpty(); }));
        ASSERT_EQ(recorder.calls, QList<bool> {true});
        // Stopping while the call blocks: the loop reports not running at once, and finishing the
        // call afterwards schedules nothing.
        loop.stop();
        EXPECT_FALSE(loop.running());
        recorder.finishRunning();
        clock->advance(30s);
        test::processEventsFor(20ms);
        EXPECT_EQ(recorder.calls, QList<bool> {true});

        // Destroying the loop ends its tasks as well.
        recorder.blocking = false;
        // A second start() after stop() begins a new schedule, so its first call arrives flagged
        // true again.
        loop.start(5s, {recorder.operation()});
        ASSERT_TRUE(test::waitUntil([&] { return recorder.calls.size() == 2; }));
    }
    clock->advance(30s);
    test::processEventsFor(20ms);
    // The loop has gone out of scope, so 30 s more of clock time brings no further calls.
    EXPECT_EQ(recorder.calls, (QList<bool> {true, true}));
}

} // namespace live_input_loop_test
