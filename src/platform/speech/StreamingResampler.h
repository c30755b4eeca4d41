#pragma once

#include <QtGlobal>

#include <vector>

namespace brivane {

// Band-limited sample-rate conversion of a mono stream fed in blocks of any size: a
// Blackman-windowed sinc, cut off just below the lower Nyquist frequency. The output
// is aligned with the input (no delay); `flush` delivers the tail at the end.
class StreamingResampler
{
public:
    StreamingResampler(double inputRate, double outputRate);

    [[nodiscard]] double inputRate() const { return m_inputRate; }
    [[nodiscard]] double outputRate() const { return m_outputRate; }

    // Appends the output that `count` more input samples make available.
    void process(const float *input, qsizetype count, std::vector<float> &output);
    // Appends the remaining output as if silence followed, and starts over.
    void flush(std::vector<float> &output);

private:
    [[nodiscard]] float kernel(double offset) const;
    void produce(std::vector<float> &output, double endPosition);
    void reset();

    double m_inputRate;
    double m_outputRate;
    double m_step;      // input samples per output sample
    double m_halfWidth; // kernel reach in input samples
    double m_tableScale;
    std::vector<float> m_table;
    // Fixed taps when every output falls on an input sample (integral step).
    std::vector<float> m_integralTaps;

    std::vector<float> m_history; // input not yet consumed, led by `m_halfWidth` zeros at first
    double m_position = 0;        // next output position within `m_history`
    qsizetype m_inputSeen = 0;
    qsizetype m_outputMade = 0;
};

} // namespace brivane
