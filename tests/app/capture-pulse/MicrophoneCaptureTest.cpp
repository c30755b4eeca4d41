/*
 * Checks that MicrophoneCapture, fed by a QtMicrophoneSource, delivers audio read from a
 * PulseAudio null source on the test server. The test loads that source with pactl, makes it the
 * default input and points PULSE_SERVER at the server. It then starts capture with a lease and
 * waits for two blocks, then gives the lease up, stops and unloads the module before any assertion
 * can end the test. Blocks arrive on another thread, so a mutex guards the block list and the
 * on-worker flag.
 */
#include "app/capture/MicrophoneCapture.h"
#include "platform/audio/QtMicrophoneSource.h"

#include "support/AsyncTest.h"
#include "support/PulseTestSink.h"
#include "support/TestServices.h"

#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace brivane {
namespace microphone_capture_test {

using test::PulseTestSink;

// Turns a void task into one that yields true, so the outcome of runTask can be compared with true
// once the stop has finished.
QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// The microphone through Qt Multimedia: the default input of the test server is a silent
// null source, read through the user's server setting, which the test points there.
TEST(MicrophoneCapture, DeliversFloatBlocksOf2048FramesFromTheDefaultInputOnItsWorker)
{
    BRIVANE_REQUIRE_SERVICE(test::pulseAudioUnavailable());
    const auto module = PulseTestSink::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                              QStringLiteral("source_name=brivane_mic")});
    ASSERT_TRUE(module.has_value());
    ASSERT_TRUE(PulseTestSink::pactl({QStringLiteral("set-default-source"), QStringLiteral("brivane_mic")}));
    qputenv("PULSE_SERVER", PulseTestSink::server().toUtf8());

    MicrophoneCapture microphone(std::make_shared<QtMicrophoneSource>());
    std::mutex mutex;
    QList<AudioBuffer> blocks;
    bool onWorker = true;
    auto lease = std::make_shared<CaptureLease>();
    const auto started = test::runTask(microphone.start(
        lease, CancelToken(), [](const QString &) {},
        [&](const AudioBuffer &buffer) {
            std::lock_guard guard(mutex);
            // The flag is ANDed, so one block seen on any thread other than the worker leaves it
            // false for good.
            onWorker = onWorker && QThread::currentThread() == microphone.workerThread();
            blocks.append(buffer);
        }));
    // Short-circuits so the wait is skipped when the start already failed; the wait itself gives
    // up after its limit instead of hanging.
    const bool received = started.has_value() && started->has_value() && test::waitUntil([&] {
        std::lock_guard guard(mutex);
        return blocks.size() >= 2;
    });
    // Clean-up runs before the ASSERTs below, so a failed check cannot leave the capture running
    // or the module loaded.
    lease->invalidate();
    EXPECT_EQ(test::runTask(completed(microphone.stop())), true);
    // The load-module output holds the module index; trimmed drops the whitespace around it before
    // it is passed back.
    PulseTestSink::pactl({QStringLiteral("unload-module"), module->trimmed()});
    ASSERT_TRUE(started.has_value());
    ASSERT_TRUE(started->has_value()) << started->error().description().toStdString();
    ASSERT_TRUE(received);

    // Still locked here, since the list and flag are written under this mutex from the capture's
    // callback.
    std::lock_guard guard(mutex);
    EXPECT_TRUE(onWorker);
    for (const AudioBuffer &block : blocks) {
        EXPECT_EQ(block.frameLength(), 2048);
        EXPECT_EQ(block.format().sampleFormat, AudioSampleFormat::Float32);
        EXPECT_GT(block.format().sampleRate, 0);
        EXPECT_GT(block.format().channelCount, 0);
    }
}

} // namespace
} // namespace brivane
