#pragma once

#include "core/panel/ColumnWeights.h"

#include <QList>
#include <QStringList>

namespace brivane {

// The arithmetic of the panel's column split: widths from weights, and the new weights of
// two neighbours while the handle between them is dragged. Widths are in points.
struct ColumnSplit {
    static constexpr double handleWidth = 7;
    static constexpr double minimumDragWidth = 140;
    static constexpr double minimumDragShare = 0.35;

    // The width left for the columns once the handles between them are taken off; at least 1.
    [[nodiscard]] static double availableWidth(double offeredWidth, qsizetype columnCount);

    // The sum of the present columns' weights; when it is not above 0 the defaults are used.
    [[nodiscard]] static ColumnWeights effectiveWeights(const QStringList &keys, const ColumnWeights &weights);
    [[nodiscard]] static double totalWeight(const QStringList &keys, const ColumnWeights &weights);

    // Column widths in key order: each column's share of the available width.
    [[nodiscard]] static QList<double> widths(
        const QStringList &keys, const ColumnWeights &weights, double offeredWidth);

    // The weight of the left column of a dragged pair whose weights were (startLeft,
    // startRight) when the drag began, after a horizontal translation. Neither column of the
    // pair gets narrower than 140 points, or than 35 % of the pair when that is less.
    [[nodiscard]] static double draggedLeft(
        double startLeft, double startRight, double translation, double available, double total);
};

} // namespace brivane
