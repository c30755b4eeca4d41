/*
 * Orders recognised screen lines, filters them and picks the crop region for a picture of the
 * screen. `arrange` sorts the lines with `inReadingOrder`, keeps the confident non-chrome ones,
 * and takes as crop the margin-grown union of the lines that `ScreenTextPolicy` gives an image
 * reason. It then flags the read as uncertain when a low-confidence kept line touches that region.
 * `pixelCrop` maps the normalised region onto pixels of the image, and `meanDifference` is a
 * byte-wise comparison helper.
 */
#include "core/capture/ScreenTextLayout.h"

#include "core/policy/ScreenTextPolicy.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brivane {

namespace {

// Because y grows upwards, a larger centre reads first. For example, centres 0.80 and 0.79 differ
// by 0.01, which is within 0.015, so the lines share a row and the smaller left edge wins.
bool readsBefore(const ScreenTextLine &first, const ScreenTextLine &second)
{
    if (std::abs(first.bounds.midY() - second.bounds.midY()) > ScreenTextLayout::rowTolerance)
        return first.bounds.midY() > second.bounds.midY();
    return first.bounds.minX() < second.bounds.minX();
}

// Closed rectangles: touching edges count as meeting.
bool meet(const NormalizedRect &first, const NormalizedRect &second)
{
    return first.minX() <= second.maxX() && second.minX() <= first.maxX() && first.minY() <= second.maxY()
        && second.minY() <= first.maxY();
}

} // namespace

// Lines of equal order keep their input order, because the inner loop stops at the first earlier
// line that does not read after the moved one.
QList<ScreenTextLine> ScreenTextLayout::inReadingOrder(QList<ScreenTextLine> lines)
{
    // A stable insertion sort: the row tolerance makes the order intransitive, which the
    // standard sorts do not allow.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        ScreenTextLine line = std::move(lines[i]);
        qsizetype j = i;
        while (j > 0 && readsBefore(line, lines[j - 1])) {
            lines[j] = std::move(lines[j - 1]);
            --j;
        }
        lines[j] = std::move(line);
    }
    return lines;
}

ScreenTextLayout ScreenTextLayout::arrange(QList<ScreenTextLine> lines)
{
    ScreenTextLayout layout;
    for (ScreenTextLine &line : inReadingOrder(std::move(lines)))
        if (line.confidence >= keptConfidence && !ScreenTextPolicy::isChrome(line.text))
            layout.kept.append(std::move(line));

    // The union of the anchor lines' bounds, grown one line at a time. It stays empty when no kept
    // line qualifies.
    std::optional<NormalizedRect> anchors;
    for (const ScreenTextLine &line : std::as_const(layout.kept)) {
        const double middle = line.bounds.midY();
        // Lines whose centre lies in the top or bottom 8% are skipped, as are lines with no image
        // reason.
        if (middle <= edgeBand || middle >= 1 - edgeBand
            || !ScreenTextPolicy::imageReason(line.text, false, false).has_value())
            continue;
        if (!anchors) {
            anchors = line.bounds;
            continue;
        }
        const double left = std::min(anchors->minX(), line.bounds.minX());
        const double bottom = std::min(anchors->minY(), line.bounds.minY());
        const double right = std::max(anchors->maxX(), line.bounds.maxX());
        const double top = std::max(anchors->maxY(), line.bounds.maxY());
        anchors = NormalizedRect {left, bottom, right - left, top - bottom};
    }
    if (anchors) {
        // Each side is pushed out by its margin and clamped to the image. For example, an anchor
        // left edge of 0.05 minus 0.09 clamps to 0.
        const double left = std::max(0.0, anchors->minX() - cropMarginX);
        const double bottom = std::max(0.0, anchors->minY() - cropMarginY);
        const double right = std::min(1.0, anchors->maxX() + cropMarginX);
        const double top = std::min(1.0, anchors->maxY() + cropMarginY);
        layout.region = NormalizedRect {left, bottom, std::max(0.0, right - left), std::max(0.0, top - bottom)};
    }

    // Without anchors the region is still the whole image, so any kept line below 0.6 confidence
    // makes the read uncertain.
    layout.uncertain = std::any_of(layout.kept.cbegin(), layout.kept.cend(), [&](const ScreenTextLine &line) {
        return meet(line.bounds, layout.region) && line.confidence < certainConfidence;
    });
    return layout;
}

QString ScreenTextLayout::rawText() const
{
    QStringList texts;
    texts.reserve(kept.size());
    for (const ScreenTextLine &line : kept)
        texts.append(line.text);
    return texts.join(QLatin1Char('\n'));
}

// Image rows count from the top, so the y edges are flipped. For example, a region with y 0.2 and
// height 0.3 on a 1000-pixel-high image gives top floor(0.5·1000)=500 and bottom
// ceil(0.8·1000)=800.
std::optional<QRect> ScreenTextLayout::pixelCrop(const NormalizedRect &region, QSize imageSize)
{
    const double left = std::floor(region.minX() * imageSize.width());
    const double top = std::floor((1 - region.maxY()) * imageSize.height());
    const double right = std::ceil(region.maxX() * imageSize.width());
    const double bottom = std::ceil((1 - region.minY()) * imageSize.height());
    const double clippedLeft = std::max(0.0, left);
    const double clippedTop = std::max(0.0, top);
    const double clippedRight = std::min(double(imageSize.width()), right);
    const double clippedBottom = std::min(double(imageSize.height()), bottom);
    if (clippedRight <= clippedLeft || clippedBottom <= clippedTop)
        return std::nullopt;
    return QRect(int(clippedLeft), int(clippedTop), int(clippedRight - clippedLeft), int(clippedBottom - clippedTop));
}

double ScreenTextLayout::meanDifference(const QByteArray &first, const QByteArray &second)
{
    // Empty or unequal inputs count as fully different (1).
    if (first.isEmpty() || first.size() != second.size())
        return 1;
    quint64 sum = 0;
    for (qsizetype i = 0; i < first.size(); ++i)
        sum += quint64(std::abs(int(uchar(first[i])) - int(uchar(second[i]))));
    // For example, {0,255} against {255,255} sums to 255, and 255/2/255 gives 0.5.
    return double(sum) / double(first.size()) / 255.0;
}

} // namespace brivane
