/*
 * Turns a row widget into a drop zone by filtering the row's own events instead of subclassing it.
 * attach creates the target as a child object of the row; the constructor enables drops, installs
 * the filter and adds a hidden accent bar over the row. Drag enter accepts any text and shows the
 * bar; leave and drop hide it. A drop hands the text to LibraryReordering::drop with this row's
 * id, kind, parent, siblings and permission, and only an order it returns reaches onMove. Resizing
 * keeps the bar on the row's bottom edge.
 */
#include "app/library/LibraryReorderTarget.h"

#include "app/kit/WorkspaceStyle.h"
#include "core/library/LibraryReordering.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace brivane {

LibraryReorderTarget *LibraryReorderTarget::attach(QWidget *row, const QUuid &id, const QString &type,
    const std::optional<QUuid> &parentNode, const QList<QUuid> &ids, bool enabled, MoveAction onMove)
{
    return new LibraryReorderTarget(row, id, type, parentNode, ids, enabled, std::move(onMove));
}

LibraryReorderTarget::LibraryReorderTarget(QWidget *row, const QUuid &id, const QString &type,
    const std::optional<QUuid> &parentNode, const QList<QUuid> &ids, bool enabled, MoveAction onMove)
    : QObject(row)
    , m_row(row)
    , m_id(id)
    , m_type(type)
    , m_parent(parentNode)
    , m_ids(ids)
    , m_enabled(enabled)
    , m_onMove(std::move(onMove))
{
    setObjectName(QStringLiteral("reorderTarget"));
    // Without this the row receives no drag events for the filter to see.
    row->setAcceptDrops(true);
    row->installEventFilter(this);
    m_bar = new QWidget(row);
    // The bar lies over the row's content and must not take its mouse input.
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar->setAutoFillBackground(true);
    m_bar->setStyleSheet(QStringLiteral("background: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::accent())));
    m_bar->hide();
}

bool LibraryReorderTarget::drop(const QStringList &texts)
{
    const std::optional<QList<QUuid>> moved = LibraryReordering::drop(texts, m_id, m_type, m_parent, m_ids, m_enabled);
    if (!moved)
        return false;
    m_onMove(*moved);
    return true;
}

bool LibraryReorderTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_row)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        // Any text is accepted here; its kind and parent are checked only at the drop.
        if (!enter->mimeData()->hasText())
            return false;
        setTargeted(true);
        enter->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        setTargeted(false);
        // Returning false lets the row handle the leave as well.
        return false;
    case QEvent::Drop: {
        auto *dropped = static_cast<QDropEvent *>(event);
        setTargeted(false);
        const QMimeData *data = dropped->mimeData();
        // The text is passed as a one-item list; a refused drop is ignored but still consumed, so
        // the row does nothing with it.
        if (data->hasText() && drop({data->text()}))
            dropped->acceptProposedAction();
        else
            dropped->ignore();
        return true;
    }
    case QEvent::Resize:
        placeBar();
        // Returning false lets the row finish its own resize.
        return false;
    default:
        return false;
    }
}

void LibraryReorderTarget::setTargeted(bool targeted)
{
    m_targeted = targeted;
    // m_bar is a QPointer and may already be deleted with the row's children; then only the flag
    // changes.
    if (!m_bar)
        return;
    placeBar();
    // The bar shows only when reordering is enabled, even though the drag was accepted.
    m_bar->setVisible(m_targeted && m_enabled);
    // Raised above the row's other children, which may have been added after the bar.
    m_bar->raise();
}

void LibraryReorderTarget::placeBar()
{
    // For a row of 300×48 the bar sits at y 45, 300 wide and 3 high.
    if (m_bar)
        m_bar->setGeometry(0, m_row->height() - barHeight, m_row->width(), barHeight);
}

} // namespace brivane
