#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace brivane {

// Where a wrapping flow puts its items: left to right, a new row when the next item no
// longer fits, `spacing` between items and between rows. Items are asked for their size
// twice: their ideal size (no width proposed), then their size for the width they get,
// which is their ideal width capped at the available width.
struct WorkspaceFlowArrangement {
    // The width given when the caller proposes none.
    static constexpr double defaultWidth = 700;

    // An item's size for a proposed width; no width asks for its ideal size.
    using Measure = std::function<QSizeF(std::optional<double> proposedWidth)>;

    // The total size is always the whole available width (not the width used) by the height
    // of the rows; with no items it is the available width by 0.
    QSizeF size;
    // Top-left corner of each item, in item order.
    QList<QPointF> points;

    bool operator==(const WorkspaceFlowArrangement &) const = default;

    [[nodiscard]] static WorkspaceFlowArrangement arrange(double width, double spacing, const QList<Measure> &items);
    // The size the flow asks for under a proposed width (defaultWidth when none).
    [[nodiscard]] static QSizeF sizeThatFits(
        std::optional<double> proposedWidth, double spacing, const QList<Measure> &items);
    // The width proposed to an item when it is placed in a flow of this width.
    [[nodiscard]] static double placementWidth(double width, const Measure &item);
};

} // namespace brivane
