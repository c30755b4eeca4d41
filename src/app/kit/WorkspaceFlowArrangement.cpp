/*
 * Works out where a wrapping flow places its items, using only the sizes each item's Measure
 * callback reports. arrange walks the items once, keeping a cursor and the tallest item of the
 * current row. sizeThatFits reuses arrange and keeps only its size.
 */
#include "app/kit/WorkspaceFlowArrangement.h"

#include <algorithm>

namespace brivane {

WorkspaceFlowArrangement WorkspaceFlowArrangement::arrange(double width, double spacing, const QList<Measure> &items)
{
    WorkspaceFlowArrangement out;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const Measure &item : items) {
        // placementWidth first asks the item for its ideal size; this second call measures it at
        // that capped width, so a wrapping item can report its height there.
        const QSizeF measured = item(placementWidth(width, item));
        const double w = measured.width();
        const double h = measured.height();
        // The first item of a row never breaks, so an item wider than the flow sits alone.
        if (x > 0 && x + w > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        out.points.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, h);
        // Spacing follows every item, but the break test only adds the next item's own width, so a
        // trailing gap never forces a break: after a 60-wide item the cursor is at 70, and an item
        // 30 wide still fits in 100.
        x += w + spacing;
    }
    out.size = QSizeF(width, y + rowHeight);
    return out;
}

QSizeF WorkspaceFlowArrangement::sizeThatFits(
    std::optional<double> proposedWidth, double spacing, const QList<Measure> &items)
{
    return arrange(proposedWidth.value_or(defaultWidth), spacing, items).size;
}

double WorkspaceFlowArrangement::placementWidth(double width, const Measure &item)
{
    // A narrower item keeps its ideal width, while a wider one is proposed the flow's width.
    return std::min(item(std::nullopt).width(), width);
}

} // namespace brivane
