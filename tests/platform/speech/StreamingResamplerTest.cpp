/*
 * Tests StreamingResampler on generated sine tones fed block by block: level, frequency and length
 * at several rate pairs, removal of a tone above the new Nyquist frequency, and output that does
 * not depend on block size.
 */
#include "platform/speech/StreamingResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace brivane {
namespace streaming_resampler_test {

std::vector<float> tone(double frequency, double rate, double seconds, double amplitude = 0.5)
{
    std::vector<float> samples(std::size_t(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return samples;
}

double rms(const std::vector<float> &samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

// Feeds the input in blocks of the given size, the last one shorter when the size does not divide
// it, and flushes once at the end so the samples the resampler still holds reach the output.
std::vector<float> resampleInBlocks(const std::vector<float> &input, double from, double to, std::size_t block)
{
    StreamingResampler resampler(from, to);
    std::vector<float> output;
    for (std::size_t i = 0; i < input.size(); i += block)
        resampler.process(input.data() + i, qsizetype(std::min(block, input.size() - i)), output);
    resampler.flush(output);
    return output;
}

struct RateCase {
    double from;
    double to;
};

class ResamplerRates : public ::testing::TestWithParam<RateCase>
{
};

// A tone in the pass band keeps its level and frequency, and the output holds exactly
// the input's duration.
TEST_P(ResamplerRates, KeepsAPassBandToneAndTheDuration)
{
    const auto [from, to] = GetParam();
    const std::vector<float> input = tone(1000, from, 1.0);
    const std::vector<float> output = resampleInBlocks(input, from, to, 960);

    // For 1 s at 44100 to 16000 Hz that is ceil(44100·16000/44100) = 16000 samples.
    EXPECT_EQ(output.size(), std::size_t(std::ceil(double(input.size()) * to / from)));
    const std::vector<float> expected = tone(1000, to, 1.0);
    double worst = 0;
    // Only 0.1 s to 0.9 s is compared, leaving out the edges; matching a tone generated at the
    // target rate sample for sample also checks that no delay is left in the output.
    for (std::size_t i = std::size_t(to * 0.1); i < std::size_t(to * 0.9); ++i)
        worst = std::max(worst, double(std::abs(output[i] - expected[i])));
    EXPECT_LT(worst, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerRates,
                         ::testing::Values(RateCase{48000, 16000}, RateCase{44100, 16000}, RateCase{8000, 16000},
                                           RateCase{16000, 16000}));

TEST(StreamingResampler, RemovesWhatWouldFoldBackBelowTheNewNyquistFrequency)
{
    // 10 kHz cannot be represented at 16 kHz and must not come back as a 6 kHz alias.
    const std::vector<float> output = resampleInBlocks(tone(10000, 48000, 1.0), 48000, 16000, 1024);
    // 1600 to 14400 is 0.1 s to 0.9 s of 16 kHz output; an alias would appear at 16 − 10 = 6 kHz.
    EXPECT_LT(rms(output, 1600, 14400), 0.001);
}

TEST(StreamingResampler, BlockSizesDoNotChangeTheResult)
{
    const std::vector<float> input = tone(440, 44100, 0.5);
    const std::vector<float> whole = resampleInBlocks(input, 44100, 16000, input.size());
    // Sizes 1, 7 and 2048 do not divide the 22050 input samples, so their last block is short; one
    // call over the whole input is the reference.
    for (std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(441), std::size_t(2048)}) {
        const std::vector<float> pieces = resampleInBlocks(input, 44100, 16000, block);
        ASSERT_EQ(pieces.size(), whole.size()) << block;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(pieces[i], whole[i], 1e-6) << "block " << block << " sample " << i;
    }
}

} // namespace
} // namespace brivane
