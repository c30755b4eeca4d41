/*
 * Checks QuietDetector::isQuiet case by case: each row gets a fresh detector, hears a history of
 * sine buffers at set RMS levels, then must judge one more buffer quiet or not.
 */
#include "platform/speech/QuietDetector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brivane {
namespace quiet_detector_test {

// A tenth of a second of a sine at the given RMS.
AudioBuffer tone(double rms)
{
    // The peak is rms·√2 because a sine's RMS is its peak over √2; at 0.3 rad per sample the 1600
    // samples span about 76 cycles, so the measured RMS lands close to the target.
    QList<float> samples(1600);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = float(rms * std::sqrt(2.0) * std::sin(double(i) * 0.3));
    return AudioBuffer::fromFloats(16000, samples);
}

TEST(QuietDetector, JudgesEachBufferAgainstTheNoiseFloorOfTheLastTenSeconds)
{
    const double noise = 0.002; // a room: above the channel's "no sound", well below speech
    const struct {
        const char *name;
        QList<std::pair<double, int>> before; // RMS and number of buffers heard before
        double rms;
        bool quiet;
    } cases[] = {
        {"silence is quiet from the start", {}, 0, true},
        {"below the channel's no-sound level is quiet from the start", {}, 0.0003, true},
        {"with nothing heard yet a room is not quiet", {}, noise, false},
        {"the room is quiet once heard", {{noise, 20}}, noise, true},
        {"up to 6 dB over the room is quiet", {{noise, 20}}, 1.9 * noise, true},
        {"more is said", {{noise, 20}}, 2.5 * noise, false},
        {"speech with short pauses keeps the floor of the pauses", {{0.1, 5}, {noise, 1}, {0.1, 50}}, noise, true},
        {"a louder room is not quiet while the quieter one is remembered", {{noise, 20}, {4 * noise, 90}}, 4 * noise,
            false},
        {"after ten seconds the louder room is the floor", {{noise, 20}, {4 * noise, 120}}, 4 * noise, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        QuietDetector detector;
        // At 0.1 s a buffer, ten seconds is 100 buffers: after 90 louder ones the quieter room is
        // still in that span, after 120 it is not.
        for (const auto &[rms, count] : row.before) {
            for (int i = 0; i < count; ++i)
                (void)detector.isQuiet(tone(rms));
        }
        EXPECT_EQ(detector.isQuiet(tone(row.rms)), row.quiet);
    }
}

} // namespace
} // namespace brivane
