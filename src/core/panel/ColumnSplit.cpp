/*
 * Turns column weights into point widths and turns a handle drag back into a weight. widths and
 * totalWeight both go through effectiveWeights, so weights summing to zero over the shown keys
 * fall back to the defaults in both.
 */
#include "core/panel/ColumnSplit.h"

#include <algorithm>

namespace brivane {

double ColumnSplit::availableWidth(double offeredWidth, qsizetype columnCount)
{
    // n columns have n − 1 handles: three columns offered 600 points leave 600 − 14 = 586.
    const double handles = columnCount >= 2 ? handleWidth * double(columnCount - 1) : 0;
    return std::max(1.0, offeredWidth - handles);
}

ColumnWeights ColumnSplit::effectiveWeights(const QStringList &keys, const ColumnWeights &weights)
{
    double total = 0;
    for (const QString &key : keys)
        total += weights.weight(key);
    return total > 0 ? weights : ColumnWeights {};
}

double ColumnSplit::totalWeight(const QStringList &keys, const ColumnWeights &weights)
{
    const ColumnWeights effective = effectiveWeights(keys, weights);
    double total = 0;
    for (const QString &key : keys)
        total += effective.weight(key);
    return total;
}

QList<double> ColumnSplit::widths(const QStringList &keys, const ColumnWeights &weights, double offeredWidth)
{
    const ColumnWeights effective = effectiveWeights(keys, weights);
    const double total = totalWeight(keys, weights);
    const double available = availableWidth(offeredWidth, keys.size());
    QList<double> result;
    result.reserve(keys.size());
    for (const QString &key : keys)
        result.append(effective.weight(key) * available / total);
    return result;
}

double ColumnSplit::draggedLeft(double startLeft, double startRight, double translation, double available, double total)
{
    const double pair = startLeft + startRight;
    // minimumDragWidth is converted from points to weight units. For example, with available 1000,
    // total 1 and pair 0.5, minimum = min(0.14, 0.175) = 0.14, so left stays within 0.14…0.36.
    const double minimum = std::min(minimumDragWidth / available * total, minimumDragShare * pair);
    double left = startLeft + translation / available * total;
    left = std::max(left, minimum);
    left = std::min(left, pair - minimum);
    return left;
}

} // namespace brivane
