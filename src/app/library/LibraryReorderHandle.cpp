/*
 * A grip button for one row among its siblings, reordering either by dragging or by a "Move up" /
 * "Move down" menu. Whether it is active is decided once, in the constructor, by
 * LibraryReordering::handleActive from the permission flag and the sibling ids; an inactive grip
 * is dimmed and builds no actions. An active grip carries its payload text in a drag, and its
 * actions compute a new sibling order with LibraryReordering::moveBy and pass it to onMove. The
 * grip never changes the order itself.
 */
#include "app/library/LibraryReorderHandle.h"

#include "app/kit/WorkspaceStyle.h"
#include "core/library/LibraryReordering.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace brivane {

LibraryReorderHandle::LibraryReorderHandle(const QUuid &id, const QString &title, const QString &type,
    const std::optional<QUuid> &parentNode, const QList<QUuid> &ids, bool enabled, MoveAction onMove,
    QWidget *widgetParent)
    : QToolButton(widgetParent)
    , m_id(id)
    , m_type(type)
    , m_parent(parentNode)
    , m_ids(ids)
    , m_active(LibraryReordering::handleActive(enabled, ids))
    , m_onMove(std::move(onMove))
{
    setText(QStringLiteral("≡"));
    setFont(WorkspaceStyle::font(14));
    setFixedSize(handleWidth, handleHeight);
    setAutoRaise(true);
    setCursor(m_active ? Qt::OpenHandCursor : Qt::ArrowCursor);
    setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }")
                      .arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    setAccessibleName(LibraryReordering::handleAccessibilityLabel(title));
    // Tooltips may be read as rich text, so the text is escaped to show as written.
    setToolTip(LibraryReordering::handleTooltip(enabled).toHtmlEscaped());
    if (!m_active) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(inactiveOpacity);
        setGraphicsEffect(effect);
        // Returning here leaves m_up and m_down null, so moveUpAction and moveDownAction return
        // nothing.
        return;
    }
    // An id missing from the list gives -1 and disables both actions. With ids [a, b, c] and id c,
    // index 2 enables "Move up" and disables "Move down", since 2 < 2 is false.
    const qsizetype index = m_ids.indexOf(m_id);
    m_up = new QAction(QStringLiteral("Move up"), this);
    m_up->setEnabled(index > 0);
    m_down = new QAction(QStringLiteral("Move down"), this);
    m_down->setEnabled(index >= 0 && index < m_ids.size() - 1);
    connect(m_up, &QAction::triggered, this, [this] { moveBy(-1); });
    connect(m_down, &QAction::triggered, this, [this] { moveBy(1); });
    addAction(m_up);
    addAction(m_down);
}

QString LibraryReorderHandle::payload() const
{
    return LibraryReordering::payload(m_type, m_parent, m_id);
}

void LibraryReorderHandle::moveBy(int offset)
{
    // moveBy is public, so it checks activity itself as well.
    if (!m_active)
        return;
    // Nothing reaches onMove when LibraryReordering::moveBy yields no order.
    if (const std::optional<QList<QUuid>> moved = LibraryReordering::moveBy(m_ids, m_id, offset))
        m_onMove(*moved);
}

void LibraryReorderHandle::mousePressEvent(QMouseEvent *event)
{
    // The press point is the origin for the drag threshold in mouseMoveEvent.
    m_pressAt = event->position().toPoint();
    QToolButton::mousePressEvent(event);
}

void LibraryReorderHandle::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts only with the left button held and the pointer moved at least the platform's
    // drag distance; with a distance of 10, moving from (5,5) to (9,9) is a length of 8 and stays
    // an ordinary press.
    if (!m_active || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        QToolButton::mouseMoveEvent(event);
        return;
    }
    // Releases the pressed look, since the drag takes over the mouse and the button would not see
    // the release.
    setDown(false);
    auto *data = new QMimeData;
    data->setText(payload());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The drop target, not the grip, reports the new order.
    drag->exec(Qt::MoveAction);
}

void LibraryReorderHandle::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_active)
        return;
    // The menu reuses the same actions, whose enabled states were set in the constructor.
    QMenu menu(this);
    menu.addAction(m_up);
    menu.addAction(m_down);
    menu.exec(event->globalPos());
}

} // namespace brivane
