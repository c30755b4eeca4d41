#include "platform/screen/SmoothScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brivane {

namespace {

// Weights are fixed point: the weights of one new pixel add up to exactly this.
constexpr int weightBits = 14;
constexpr std::uint32_t weightOne = 1u << weightBits;
// After the first pass a channel keeps 8 fractional bits.
constexpr int firstPassShift = weightBits - 8;
constexpr int secondPassShift = weightBits + 8;

// The old pixels one new pixel is made of, and how much each counts.
struct Span {
    int first = 0;
    std::vector<std::uint32_t> weights;
};

std::vector<Span> spansOf(int from, int to)
{
    const double step = double(from) / to;
    std::vector<Span> spans(static_cast<std::size_t>(to));
    for (int target = 0; target < to; ++target) {
        // Shrinking: the area the new pixel covers. Growing: one old pixel's width around
        // the new pixel's centre, which blends its two nearest old pixels.
        double start = target * step;
        double end = (target + 1) * step;
        if (step < 1) {
            const double centre = (target + 0.5) * step;
            start = centre - 0.5;
            end = centre + 0.5;
        }
        start = std::clamp(start, 0.0, double(from));
        end = std::clamp(end, start, double(from));
        const int first = std::min(int(std::floor(start)), from - 1);
        const int last = std::max(first, std::min(int(std::ceil(end)) - 1, from - 1));

        Span &span = spans[static_cast<std::size_t>(target)];
        span.first = first;
        const double length = end - start;
        std::uint32_t total = 0;
        std::size_t heaviest = 0;
        for (int source = first; source <= last; ++source) {
            const double covered
                = length > 0 ? (std::min(end, source + 1.0) - std::max(start, double(source))) / length : 1.0;
            const auto weight = static_cast<std::uint32_t>(std::lround(std::max(covered, 0.0) * weightOne));
            span.weights.push_back(weight);
            total += weight;
            if (weight > span.weights[heaviest])
                heaviest = span.weights.size() - 1;
        }
        // Rounding leftovers go to the heaviest, so a flat colour stays exactly flat.
        span.weights[heaviest] += weightOne - total;
    }
    return spans;
}

} // namespace

QImage smoothlyScaled(const QImage &image, QSize size)
{
    if (size.isEmpty() || image.isNull())
        return {};
    const QImage source = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (source.size() == size)
        return source;

    const int width = source.width();
    const std::vector<Span> columns = spansOf(width, size.width());
    const std::vector<Span> rows = spansOf(source.height(), size.height());
    QImage scaled(size, QImage::Format_RGB32);
    if (scaled.isNull())
        return {};

    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * 3);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < size.height(); ++y) {
        // First the rows the new row covers, into one row of the old width…
        std::fill(sums.begin(), sums.end(), 0u);
        const Span &rowSpan = rows[static_cast<std::size_t>(y)];
        for (std::size_t i = 0; i < rowSpan.weights.size(); ++i) {
            const std::uint32_t weight = rowSpan.weights[i];
            const auto *pixels = reinterpret_cast<const QRgb *>(source.constScanLine(rowSpan.first + int(i)));
            for (int x = 0; x < width; ++x) {
                std::uint32_t *sum = &sums[static_cast<std::size_t>(x) * 3];
                sum[0] += weight * std::uint32_t(qRed(pixels[x]));
                sum[1] += weight * std::uint32_t(qGreen(pixels[x]));
                sum[2] += weight * std::uint32_t(qBlue(pixels[x]));
            }
        }
        for (std::size_t i = 0; i < sums.size(); ++i)
            row[i] = std::uint16_t((sums[i] + (1u << (firstPassShift - 1))) >> firstPassShift);

        // …then the columns each new pixel covers in it.
        auto *out = reinterpret_cast<QRgb *>(scaled.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const Span &columnSpan = columns[static_cast<std::size_t>(x)];
            std::uint32_t red = 0;
            std::uint32_t green = 0;
            std::uint32_t blue = 0;
            for (std::size_t i = 0; i < columnSpan.weights.size(); ++i) {
                const std::uint32_t weight = columnSpan.weights[i];
                const std::uint16_t *channel = &row[(static_cast<std::size_t>(columnSpan.first) + i) * 3];
                red += weight * channel[0];
                green += weight * channel[1];
                blue += weight * channel[2];
            }
            constexpr std::uint32_t half = 1u << (secondPassShift - 1);
            out[x] = qRgb(int((red + half) >> secondPassShift), int((green + half) >> secondPassShift),
                int((blue + half) >> secondPassShift));
        }
    }
    return scaled;
}

} // namespace brivane
