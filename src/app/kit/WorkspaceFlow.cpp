/*
 * A QLayout that places its items through WorkspaceFlowArrangement. For every call, each visible
 * item becomes a Measure closure, and the arrangement turns the measures, the width and the
 * spacing into a size or into points. Items for which isEmpty() is true are skipped everywhere, so
 * hidden widgets take no room. The layout owns its items until takeAt hands one back.
 */
#include "app/kit/WorkspaceFlow.h"

#include "app/kit/WorkspaceFlowArrangement.h"

#include <QWidget>

#include <cmath>

namespace brivane {

namespace {

// An item's size for a proposed width: its size hint when none, else the proposed width (never
// more than its ideal width) and the height it needs there.
WorkspaceFlowArrangement::Measure measureOf(QLayoutItem *item)
{
    // The closure holds the raw item pointer; each measure lives only within the call that builds
    // it.
    return [item](std::optional<double> proposed) -> QSizeF {
        const QSize ideal = item->sizeHint();
        if (!proposed)
            return ideal;
        // A proposed 150.7 for an item ideally 200 wide gives 150; a proposal of 300 gives 200.
        const int width = std::min(ideal.width(), int(std::floor(*proposed)));
        // Items with height-for-width, such as wrapping text, report their height at the narrowed
        // width.
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : ideal.height();
        return QSizeF(width, height);
    };
}

} // namespace

WorkspaceFlow::WorkspaceFlow(double spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WorkspaceFlow::~WorkspaceFlow()
{
    // Deletes every item the layout still owns.
    qDeleteAll(m_items);
}

void WorkspaceFlow::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int WorkspaceFlow::count() const
{
    return int(m_items.size());
}

QLayoutItem *WorkspaceFlow::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *WorkspaceFlow::takeAt(int index)
{
    // Hands ownership back to the caller; an out-of-range index gives null, as QLayout expects.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int WorkspaceFlow::heightForWidth(int width) const
{
    QList<WorkspaceFlowArrangement::Measure> items;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            items.append(measureOf(item));
    const QMargins margins = contentsMargins();
    // Arranges within the inner width, then adds the margins back to the height rounded up.
    const double inner = width - margins.left() - margins.right();
    return int(std::ceil(WorkspaceFlowArrangement::sizeThatFits(inner, m_spacing, items).height())) + margins.top()
        + margins.bottom();
}

QSize WorkspaceFlow::sizeHint() const
{
    QList<WorkspaceFlowArrangement::Measure> items;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            items.append(measureOf(item));
    // With no width proposed, the arrangement gives the natural size of the items.
    const QSizeF size = WorkspaceFlowArrangement::sizeThatFits(std::nullopt, m_spacing, items);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())))
        + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WorkspaceFlow::minimumSize() const
{
    // Items take the layout's width when they are wider, so the flow can shrink to any width.
    const QMargins margins = contentsMargins();
    // No width or height beyond the margins is required, so the flow never forces its parent
    // wider.
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void WorkspaceFlow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // shown and items stay index-aligned, so point i of the arrangement belongs to shown[i].
    QList<QLayoutItem *> shown;
    QList<WorkspaceFlowArrangement::Measure> items;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty()) {
            shown.append(item);
            items.append(measureOf(item));
        }
    const auto arrangement = WorkspaceFlowArrangement::arrange(inner.width(), m_spacing, items);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Each item's width comes from placementWidth at the full inner width, and its measure
        // gives the height there. Position and size are rounded to whole pixels inside the inner
        // rect.
        const double width = WorkspaceFlowArrangement::placementWidth(inner.width(), items[i]);
        const QSizeF size = items[i](width);
        const QPointF point = arrangement.points[i];
        shown[i]->setGeometry(QRect(inner.left() + int(std::round(point.x())), inner.top() + int(std::round(point.y())),
            int(std::round(size.width())), int(std::round(size.height()))));
    }
}

} // namespace brivane
