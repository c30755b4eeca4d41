/*
 * Checks the PulseAudio system audio source against a running test server. One test plays a
 * generated tone and reads it back from the monitor; the others cover stopping twice, an
 * unreachable server and a connection that disappears while capturing. Each test creates a stream
 * from `Captured::callbacks()`, then runs `startCapture` and `stopCapture` to completion with
 * `QCoro::waitFor`. The capture thread calls the callbacks while the test thread polls, so every
 * read and write of `Captured` goes through its mutex. A stop on a stream that is not running
 * fails with `notRunningCode`.
 */
#include "platform/audio/PulseSystemAudioSource.h"

#include "support/PulseTestSink.h"
#include "support/TestServices.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

namespace brivane {
namespace pulse_system_audio_source_test {

using test::PulseTestSink;

// What a stream's callbacks saw, filled from the capture thread.
struct Captured {
    // Guards all three fields below, because the callbacks write them from the capture thread
    // while the test thread reads them.
    std::mutex mutex;
    QList<AudioBuffer> buffers;
    // Starts true and is ANDed once per buffer, so it stays true only if every buffer arrived off
    // the thread that called `callbacks()`. With no buffers it also stays true, which is why the
    // test checks for a non-empty list as well.
    bool otherThread = true;
    // Holds a value only once the error callback has run, meaning the stream ended without a
    // `stopCapture` call.
    std::optional<SystemAudioError> stopped;

    SystemAudioCallbacks callbacks()
    {
        // Records the calling thread, normally the test thread, so the buffer callback can compare
        // its own thread against it.
        QThread *gui = QThread::currentThread();
        // Both lambdas capture `this`, so this object must stay alive for as long as the stream
        // can still call them.
        return {[this, gui](const AudioBuffer &buffer) {
                    std::lock_guard guard(mutex);
                    buffers.append(buffer);
                    otherThread = otherThread && QThread::currentThread() != gui;
                },
                [this](const SystemAudioError &error) {
                    std::lock_guard guard(mutex);
                    stopped = error;
                }};
    }
    qsizetype count()
    {
        std::lock_guard guard(mutex);
        return buffers.size();
    }
    // The seconds captured and the loudness of the loudest buffer (its root mean square).
    std::pair<double, double> secondsAndLoudest()
    {
        std::lock_guard guard(mutex);
        double total = 0;
        double loudest = 0;
        for (const AudioBuffer &buffer : buffers) {
            total += buffer.durationSeconds();
            double sum = 0;
            for (qsizetype i = 0; i < buffer.frameLength(); ++i)
                sum += double(buffer.floatData(0)[i]) * buffer.floatData(0)[i];
            // Only channel 0 is measured. A sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354. An
            // empty buffer gives NaN here, and `std::max` then keeps the previous `loudest`.
            loudest = std::max(loudest, std::sqrt(sum / double(buffer.frameLength())));
        }
        return {total, loudest};
    }
};

TEST(PulseSystemAudioSource, CapturesWhatOtherProgramsPlayFromTheMonitor)
{
    BRIVANE_REQUIRE_SERVICE(test::pulseAudioUnavailable());
    QTemporaryDir folder;
    QList<float> tone;
    // 48000 × 6 / 10 = 28800 samples, which is 0.6 s of a 1 kHz tone at amplitude 0.5 and 48 kHz.
    for (int i = 0; i < 48000 * 6 / 10; ++i)
        tone.append(float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0)));
    const QString file = folder.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(PulseTestSink::writeWav(file, tone, 48000));

    PulseSystemAudioSource source(PulseTestSink::server());
    Captured captured;
    auto stream = source.createStream(captured.callbacks());
    ASSERT_TRUE(stream.has_value());
    // Capture has to be running before playback starts, or the monitor has nothing to hand on.
    const auto started = QCoro::waitFor((*stream)->startCapture());
    ASSERT_TRUE(started.has_value()) << started.error().description().toStdString();

    ASSERT_TRUE(PulseTestSink::play(file));
    // The monitor hands the tone on in small blocks after the player has finished.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto [seconds, loudest] = captured.secondsAndLoudest();
            // Waits until more than 0.5 s of the 0.6 s tone has arrived and some buffer reaches
            // 0.354 − 0.05 ≈ 0.304 RMS, polling for up to 10 s.
            return seconds > 0.5 && loudest > 0.5 / std::sqrt(2.0) - 0.05;
        },
        10000));
    const auto stopped = QCoro::waitFor((*stream)->stopCapture());
    EXPECT_TRUE(stopped.has_value());

    // The lock is held for the rest of the test while the buffers are read directly.
    std::lock_guard guard(captured.mutex);
    ASSERT_FALSE(captured.buffers.isEmpty());
    EXPECT_TRUE(captured.otherThread);
    double loudest = 0;
    double total = 0;
    for (const AudioBuffer &buffer : captured.buffers) {
        EXPECT_EQ(buffer.format(), (AudioFormat{48000, 1, AudioSampleFormat::Float32, true}));
        // Small blocks: the server was asked for about 20 ms.
        EXPECT_LE(buffer.durationSeconds(), 0.1);
        total += buffer.durationSeconds();
        double sum = 0;
        for (qsizetype i = 0; i < buffer.frameLength(); ++i)
            sum += double(buffer.floatData(0)[i]) * buffer.floatData(0)[i];
        loudest = std::max(loudest, std::sqrt(sum / double(buffer.frameLength())));
    }
    EXPECT_GT(total, 0.5);
    // The loudest buffer must lie within ±0.05 of the tone's RMS of about 0.354.
    EXPECT_NEAR(loudest, 0.5 / std::sqrt(2.0), 0.05);
    // A stop requested through `stopCapture` is never reported through the error callback.
    EXPECT_FALSE(captured.stopped.has_value());
}

TEST(PulseSystemAudioSource, StopsOnceAndDeliversNothingAfterwards)
{
    BRIVANE_REQUIRE_SERVICE(test::pulseAudioUnavailable());
    PulseSystemAudioSource source(PulseTestSink::server());
    Captured captured;
    auto stream = *source.createStream(captured.callbacks());

    // A stream that was never started cannot be stopped.
    const auto early = QCoro::waitFor(stream->stopCapture());
    ASSERT_FALSE(early.has_value());
    EXPECT_EQ(early.error().code, SystemAudioError::notRunningCode);

    ASSERT_TRUE(QCoro::waitFor(stream->startCapture()).has_value());
    // Lets capture run for 100 ms so that the stop lands in the middle of a live stream.
    QTest::qWait(100);
    ASSERT_TRUE(QCoro::waitFor(stream->stopCapture()).has_value());
    // Snapshot of the buffer count; it must not grow during the 150 ms that follow.
    const qsizetype afterStop = captured.count();
    QTest::qWait(150);
    EXPECT_EQ(captured.count(), afterStop);

    // A second stop fails the same way as the first, so a stream stops only once.
    const auto again = QCoro::waitFor(stream->stopCapture());
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().code, SystemAudioError::notRunningCode);
}

TEST(PulseSystemAudioSource, AnUnreachableServerFailsTheStart)
{
    // The socket path does not exist, so no running server is needed and the start must fail on
    // connecting.
    PulseSystemAudioSource source(QStringLiteral("unix:/nonexistent/brivane-test/native"));
    Captured captured;
    auto stream = *source.createStream(captured.callbacks());
    const auto started = QCoro::waitFor(stream->startCapture());
    ASSERT_FALSE(started.has_value());
    EXPECT_TRUE(started.error().description().contains(QStringLiteral("PulseAudio"))) << started.error().description().toStdString();
    // A failed start is reported only through the start result, not through the stop callback.
    EXPECT_FALSE(captured.stopped.has_value());
}

TEST(PulseSystemAudioSource, ReportsAStreamThatEndsByItself)
{
    BRIVANE_REQUIRE_SERVICE(test::pulseAudioUnavailable());
    // A second way into the same server, taken away while the stream runs over it.
    QTemporaryDir folder;
    const QString socket = folder.filePath(QStringLiteral("native"));
    // Loads a native-protocol module with anonymous access on a socket inside the temporary
    // folder, giving the test a connection it can cut.
    const auto module = PulseTestSink::pactl({QStringLiteral("load-module"),
                                              QStringLiteral("module-native-protocol-unix"),
                                              QStringLiteral("auth-anonymous=1"), QStringLiteral("socket=") + socket});
    ASSERT_TRUE(module.has_value());

    // Connects through that socket instead of the default server address.
    PulseSystemAudioSource source(QStringLiteral("unix:") + socket);
    Captured captured;
    auto stream = *source.createStream(captured.callbacks());
    const auto started = QCoro::waitFor(stream->startCapture());
    // `load-module` printed the module's index; trimming its newline lets `unload-module` take it.
    // Unloading the module drops the connection under the running stream.
    ASSERT_TRUE(PulseTestSink::pactl({QStringLiteral("unload-module"), module->trimmed()}));
    ASSERT_TRUE(started.has_value()) << started.error().description().toStdString();

    // The stream must notice the loss by itself and call the error callback within 5 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard guard(captured.mutex);
            return captured.stopped.has_value();
        },
        5000));
    EXPECT_TRUE(captured.stopped->description().startsWith(QStringLiteral("System audio stopped")))
        << captured.stopped->description().toStdString();
    // A stream that ended by itself counts as not running, so a later stop fails.
    const auto stop = QCoro::waitFor(stream->stopCapture());
    ASSERT_FALSE(stop.has_value());
    EXPECT_EQ(stop.error().code, SystemAudioError::notRunningCode);
}

} // namespace
} // namespace brivane
