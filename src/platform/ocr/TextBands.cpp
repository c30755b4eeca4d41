#include "platform/ocr/TextBands.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace brivane {

namespace {

// A pixel this far from the background grey counts as ink.
constexpr int inkContrast = 48;

std::vector<int> inkPerRow(const QImage &grey, int background)
{
    std::vector<int> ink(static_cast<std::size_t>(grey.height()), 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        int count = 0;
        for (int x = 0; x < grey.width(); ++x)
            count += std::abs(int(row[x]) - background) > inkContrast ? 1 : 0;
        ink[static_cast<std::size_t>(y)] = count;
    }
    return ink;
}

} // namespace

int dominantGrey(const QImage &grey)
{
    std::array<int, 256> histogram {};
    // Every fourth pixel of every fourth row is plenty to find the background.
    for (int y = 0; y < grey.height(); y += 4) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); x += 4)
            ++histogram[row[x]];
    }
    return int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

QList<TextBand> splitIntoTextBands(const QImage &grey, int targetHeight)
{
    const int height = grey.height();
    if (height <= 0)
        return {};
    targetHeight = std::max(1, targetHeight);
    const std::vector<int> ink = inkPerRow(grey, dominantGrey(grey));
    const auto inkAt = [&](int y) { return ink[static_cast<std::size_t>(y)]; };

    QList<TextBand> bands;
    int top = 0;
    while (height - top >= targetHeight + targetHeight / 2) {
        const int limit = std::min(height, top + 2 * targetHeight);
        int cut = -1;
        for (int y = top + targetHeight; y < limit && cut < 0; ++y) {
            if (inkAt(y) != 0)
                continue;
            int end = y;
            while (end + 1 < height && inkAt(end + 1) == 0)
                ++end;
            cut = (y + end + 1) / 2;
        }
        if (cut < 0) {
            cut = top + targetHeight;
            for (int y = cut + 1; y < limit; ++y)
                if (inkAt(y) < inkAt(cut))
                    cut = y;
        }
        if (height - cut < targetHeight / 2)
            break;
        bands.append(TextBand {top, cut - top});
        top = cut;
    }
    bands.append(TextBand {top, height - top});
    return bands;
}

} // namespace brivane
