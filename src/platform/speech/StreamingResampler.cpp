/*
 * Converts a mono float stream between two sample rates, fed block by block, by convolving it with
 * a windowed-sinc low-pass kernel. The constructor builds a table of one half of the symmetric
 * kernel and, when the step is a whole number of input samples, a fixed set of taps at whole
 * offsets. produce() walks an output position through the retained input history. process()
 * appends input and emits every output whose kernel reach is fully covered, so output trails input
 * by about the kernel's half-width; flush() pads silence, trims the tail to the input's duration
 * and calls reset() for the next stream.
 */
#include "platform/speech/StreamingResampler.h"

#include <cmath>
#include <numbers>

namespace brivane {

namespace {

constexpr double zeroCrossings = 16;      // on each side of the kernel's centre
constexpr double cutoffShare = 0.475;     // of the lower sample rate
constexpr int tableStepsPerSample = 512;  // kernel table resolution

// Equals 1 at t = 0 and 0.42 - 0.5 + 0.08 = 0 at t = ±1, so the kernel fades to nothing at its
// reach.
double blackman(double t) // t in -1…1
{
    return 0.42 + 0.5 * std::cos(std::numbers::pi * t) + 0.08 * std::cos(2 * std::numbers::pi * t);
}

// The limit at x = 0 is 1; the guard avoids dividing zero by zero.
double sinc(double x)
{
    if (std::abs(x) < 1e-12)
        return 1.0;
    return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

} // namespace

StreamingResampler::StreamingResampler(double inputRate, double outputRate)
    : m_inputRate(inputRate)
    , m_outputRate(outputRate)
    , m_step(inputRate / outputRate)
{
    // Cut-off in cycles per input sample.
    const double cutoff = cutoffShare * std::min(inputRate, outputRate) / inputRate;
    // The reach ends at the sixteenth zero crossing of the sinc, which lies at 16 / (2 * cutoff);
    // for 48000 to 16000 Hz the cutoff is 0.475 / 3 ≈ 0.158 and the reach about 50.5 input
    // samples.
    m_halfWidth = zeroCrossings / (2 * cutoff);
    m_tableScale = tableStepsPerSample;
    // Two entries beyond the reach let kernel() interpolate between an index and the next one
    // right up to the edge.
    const auto entries = qsizetype(std::ceil(m_halfWidth * m_tableScale)) + 2;
    m_table.resize(entries);
    for (qsizetype i = 0; i < entries; ++i) {
        const double x = double(i) / m_tableScale;
        // The 2 * cutoff factor makes the taps sum to about 1, so a constant signal keeps its
        // level.
        m_table[i] = x >= m_halfWidth ? 0.0f : float(2 * cutoff * sinc(2 * cutoff * x) * blackman(x / m_halfWidth));
    }
    // With a whole step, every output position stays a whole number: it starts at one and is only
    // ever shifted by whole samples. The kernel is then needed only at integer offsets, 101 taps
    // in the 48000 to 16000 Hz case.
    if (std::abs(m_step - std::round(m_step)) < 1e-9) {
        const auto reach = qsizetype(std::floor(m_halfWidth));
        for (qsizetype k = -reach; k <= reach; ++k)
            m_integralTaps.push_back(kernel(double(k)));
    }
    reset();
}

void StreamingResampler::reset()
{
    // The leading zeros put the first output position on the first real input sample, which keeps
    // output aligned with input.
    m_history.assign(std::size_t(std::ceil(m_halfWidth)), 0.0f);
    m_position = std::ceil(m_halfWidth);
    m_inputSeen = 0;
    m_outputMade = 0;
}

float StreamingResampler::kernel(double offset) const
{
    // The kernel is symmetric, so only the distance is looked up; offsets past the table give 0.
    const double index = std::abs(offset) * m_tableScale;
    const auto lower = qsizetype(index);
    if (lower + 1 >= qsizetype(m_table.size()))
        return 0.0f;
    const double fraction = index - double(lower);
    return float(m_table[lower] * (1 - fraction) + m_table[lower + 1] * fraction);
}

void StreamingResampler::produce(std::vector<float> &output, double endPosition)
{
    const float *history = m_history.data();
    if (!m_integralTaps.empty()) {
        const auto reach = qsizetype(m_integralTaps.size() / 2);
        const float *taps = m_integralTaps.data();
        // An output is made only once its whole kernel reach fits before endPosition, the last
        // history index.
        while (m_position + double(reach) < endPosition) {
            // Rounding absorbs floating drift from repeated additions of the step.
            const auto centre = qsizetype(std::llround(m_position));
            const float *first = history + centre - reach;
            float sum = 0;
            for (qsizetype k = 0; k < qsizetype(m_integralTaps.size()); ++k)
                sum += first[k] * taps[k];
            output.push_back(sum);
            m_position += m_step;
        }
    } else {
        while (m_position + m_halfWidth < endPosition) {
            const auto first = qsizetype(std::ceil(m_position - m_halfWidth));
            const auto last = qsizetype(std::floor(m_position + m_halfWidth));
            float sum = 0;
            for (qsizetype k = qMax<qsizetype>(first, 0); k <= last; ++k)
                sum += history[k] * kernel(m_position - double(k));
            output.push_back(sum);
            m_position += m_step;
        }
    }
    // Drop what no later output can reach.
    const auto consumed = qsizetype(std::floor(m_position - m_halfWidth)) - 1;
    if (consumed > 0) {
        m_history.erase(m_history.begin(), m_history.begin() + consumed);
        m_position -= double(consumed);
    }
}

void StreamingResampler::process(const float *input, qsizetype count, std::vector<float> &output)
{
    if (count <= 0)
        return;
    m_history.insert(m_history.end(), input, input + count);
    m_inputSeen += count;
    const std::size_t before = output.size();
    produce(output, double(m_history.size()) - 1);
    m_outputMade += qsizetype(output.size() - before);
}

void StreamingResampler::flush(std::vector<float> &output)
{
    // As many outputs as the input's duration holds, in total.
    const auto total = qsizetype(std::ceil(double(m_inputSeen) / m_step));
    if (total > m_outputMade) {
        // Enough zeros to cover the reach of every pending output; outputs beyond the input's
        // duration are then cut off.
        m_history.insert(m_history.end(), std::size_t(std::ceil(m_halfWidth)) + 2, 0.0f);
        std::vector<float> tail;
        produce(tail, double(m_history.size()) - 1);
        const auto wanted = std::min<qsizetype>(total - m_outputMade, qsizetype(tail.size()));
        output.insert(output.end(), tail.begin(), tail.begin() + wanted);
    }
    // Clears history and counters, so the next process() call starts a new stream.
    reset();
}

} // namespace brivane
