#pragma once

#include "core/capture/ScreenTextLine.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace brivane {

// Where the recognised lines of a screenshot sit and which part of it is worth a picture.
struct ScreenTextLayout {
    // Lines of at least this confidence are kept.
    static constexpr float keptConfidence = 0.35f;
    // A kept line inside the crop below this confidence makes the read uncertain.
    static constexpr float certainConfidence = 0.6f;
    // Lines whose centres differ by at most this much share a row.
    static constexpr double rowTolerance = 0.015;
    // Lines in the top and bottom bands of this height never anchor the crop.
    static constexpr double edgeBand = 0.08;
    static constexpr double cropMarginX = 0.09;
    static constexpr double cropMarginY = 0.16;

    // The kept lines (confident, not window chrome) in reading order.
    QList<ScreenTextLine> kept;
    // The part around the code or diagram lines; the whole image without such lines.
    NormalizedRect region {0, 0, 1, 1};
    // A kept line in the region read with low confidence.
    bool uncertain = false;

    // The kept lines' texts joined with line feeds.
    [[nodiscard]] QString rawText() const;

    [[nodiscard]] static ScreenTextLayout arrange(QList<ScreenTextLine> lines);

    // Top to bottom; left to right within a row.
    [[nodiscard]] static QList<ScreenTextLine> inReadingOrder(QList<ScreenTextLine> lines);
    // The pixel rectangle of a normalised region of an image, rounded outward and kept
    // inside the image; none when nothing of it lies inside.
    [[nodiscard]] static std::optional<QRect> pixelCrop(const NormalizedRect &region, QSize imageSize);
    // Mean absolute difference of two equally long byte strings, divided by 255.
    [[nodiscard]] static double meanDifference(const QByteArray &first, const QByteArray &second);
};

} // namespace brivane
