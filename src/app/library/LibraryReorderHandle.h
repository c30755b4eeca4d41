#pragma once

#include <QList>
#include <QString>
#include <QToolButton>
#include <QUuid>

#include <functional>
#include <optional>

class QAction;

namespace brivane {

// The grip of one library row (collection, section or entry): dragged, it carries the
// row's reorder payload; right-clicked, it offers "Move up" and "Move down". Without
// permission to reorder, or as an only child, it is dimmed and offers nothing.
class LibraryReorderHandle final : public QToolButton
{
    Q_OBJECT

public:
    using MoveAction = std::function<void(const QList<QUuid> &)>;

    static constexpr double inactiveOpacity = 0.35;
    static constexpr int handleWidth = 30;
    static constexpr int handleHeight = 34;

    LibraryReorderHandle(const QUuid &id, const QString &title, const QString &type,
        const std::optional<QUuid> &parentNode, const QList<QUuid> &ids, bool enabled, MoveAction onMove,
        QWidget *widgetParent = nullptr);

    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] QString payload() const;
    // The context menu's commands (also the accessibility actions); absent when inactive.
    [[nodiscard]] QAction *moveUpAction() const { return m_up; }
    [[nodiscard]] QAction *moveDownAction() const { return m_down; }
    void moveBy(int offset);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QUuid m_id;
    QString m_type;
    std::optional<QUuid> m_parent;
    QList<QUuid> m_ids;
    bool m_active;
    MoveAction m_onMove;
    QAction *m_up = nullptr;
    QAction *m_down = nullptr;
    QPoint m_pressAt;
};

} // namespace brivane
