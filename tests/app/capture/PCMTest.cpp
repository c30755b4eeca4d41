/*
 * Tests the PCM helpers and SpeechPendingAudio. PCM::level is checked on silence, constant
 * signals, and interleaved and planar stereo square waves. PCM::copy is checked for independence
 * from its source buffer. SpeechPendingAudio is checked as a queue bounded by duration.
 */
#include "app/capture/PCM.h"
#include "app/capture/SpeechPendingAudio.h"

#include <gtest/gtest.h>

#include <cstring>

namespace brivane {
namespace pcm_test {

// Builds a 48 kHz float stereo buffer, either as one interleaved block or as two planar blocks.
// The sign alternates each frame, so each channel's RMS equals its amplitude.
AudioBuffer twoChannels(bool interleaved, qsizetype frames, float left, float right)
{
    AudioBuffer buffer({48000, 2, AudioSampleFormat::Float32, interleaved}, frames);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const float sign = frame % 2 == 0 ? 1.0f : -1.0f;
        if (interleaved) {
            buffer.floatData(0)[2 * frame] = sign * left;
            buffer.floatData(0)[2 * frame + 1] = sign * right;
        } else {
            buffer.floatData(0)[frame] = sign * left;
            buffer.floatData(1)[frame] = sign * right;
        }
    }
    return buffer;
}

TEST(PCM, LevelIsEightTimesTheRmsOfTheLoudestChannelCappedAtOne)
{
    EXPECT_EQ(PCM::level(AudioBuffer::fromFloats(48000, QList<float>(480, 0.0f))), 0.0f);
    // An RMS of 0.05 times eight gives 0.4.
    EXPECT_FLOAT_EQ(PCM::level(AudioBuffer::fromFloats(48000, QList<float>(480, 0.05f))), 0.4f);
    for (const bool interleaved : {true, false}) {
        // A full-scale square wave on one channel of two.
        EXPECT_FLOAT_EQ(PCM::level(twoChannels(interleaved, 256, 0.0f, 1.0f)), 1.0f) << interleaved;
        // The right channel is the louder, so its 0.02 sets the level: 8 × 0.02 = 0.16. The left
        // channel does not add to it.
        EXPECT_FLOAT_EQ(PCM::level(twoChannels(interleaved, 256, 0.01f, 0.02f)), 0.16f) << interleaved;
    }
    // Only float samples count; no frames means no level.
    EXPECT_EQ(PCM::level(AudioBuffer({48000, 1, AudioSampleFormat::Int16, true}, 480)), 0.0f);
    EXPECT_EQ(PCM::level(AudioBuffer::fromFloats(48000, {})), 0.0f);
}

TEST(PCM, CopyOwnsItsSamples)
{
    // A planar source, so the copy must carry two separate blocks.
    AudioBuffer source = twoChannels(false, 64, 0.25f, -0.5f);
    const auto copy = PCM::copy(source);
    ASSERT_TRUE(copy.has_value());
    // The source's memory is reused afterwards.
    std::memset(source.floatData(0), 0, 64 * sizeof(float));
    std::memset(source.floatData(1), 0, 64 * sizeof(float));

    EXPECT_EQ(copy->format(), (AudioFormat{48000, 2, AudioSampleFormat::Float32, false}));
    EXPECT_EQ(copy->frameLength(), 64);
    // Comparing with a freshly built buffer shows the copy kept the values after the source was
    // zeroed.
    EXPECT_EQ(copy->blocks(), twoChannels(false, 64, 0.25f, -0.5f).blocks());
}

TEST(SpeechPendingAudio, HoldsAtMostTheLimitButAlwaysTheNewestPacket)
{
    SpeechPendingAudio pending;
    // 4800 frames at 48 kHz is 0.1 s per packet.
    const AudioBuffer tenth = AudioBuffer::fromFloats(48000, QList<float>(4800, 0.0f));
    EXPECT_FALSE(pending.append(tenth, 1.0, 0.35));
    EXPECT_FALSE(pending.append(tenth, 1.1, 0.35));
    EXPECT_FALSE(pending.append(tenth, 1.2, 0.35));
    EXPECT_TRUE(pending.append(tenth, 1.3, 0.35)); // 0.4 s > 0.35 s: the oldest goes
    ASSERT_EQ(pending.packets.size(), 3);
    EXPECT_EQ(pending.packets.first().time, 1.1);
    EXPECT_NEAR(pending.duration, 0.3, 1e-9);

    const AudioBuffer long_ = AudioBuffer::fromFloats(48000, QList<float>(48000, 0.0f));
    // A 1 s packet alone exceeds the 0.35 s limit. Every older packet is dropped, but the new one
    // is kept.
    EXPECT_TRUE(pending.append(long_, 1.4, 0.35));
    ASSERT_EQ(pending.packets.size(), 1);
    EXPECT_NEAR(pending.duration, 1.0, 1e-9);

    // Audio without a sample rate is not held.
    EXPECT_FALSE(pending.append(AudioBuffer({0, 1, AudioSampleFormat::Float32, true}, 10), 2.0, 0.35));
    EXPECT_EQ(pending.packets.size(), 1);
}

} // namespace
} // namespace brivane
