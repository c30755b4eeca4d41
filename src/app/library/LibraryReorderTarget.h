#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace brivane {

// Makes a whole library row a drop target for reorder payloads of its own kind and
// parent. While a text drag hovers and reordering is enabled, a brand-coloured bar of
// 3 points marks the row's bottom edge. Owned by the row.
class LibraryReorderTarget final : public QObject
{
    Q_OBJECT

public:
    using MoveAction = std::function<void(const QList<QUuid> &)>;

    static constexpr int barHeight = 3;

    static LibraryReorderTarget *attach(QWidget *row, const QUuid &id, const QString &type,
        const std::optional<QUuid> &parentNode, const QList<QUuid> &ids, bool enabled, MoveAction onMove);

    [[nodiscard]] bool enabled() const { return m_enabled; }
    [[nodiscard]] bool targeted() const { return m_targeted; }
    // A drop of these text items: true when it is accepted and the new order passed on.
    bool drop(const QStringList &texts);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LibraryReorderTarget(QWidget *row, const QUuid &id, const QString &type, const std::optional<QUuid> &parentNode,
        const QList<QUuid> &ids, bool enabled, MoveAction onMove);
    void setTargeted(bool targeted);
    void placeBar();

    QWidget *m_row;
    QUuid m_id;
    QString m_type;
    std::optional<QUuid> m_parent;
    QList<QUuid> m_ids;
    bool m_enabled;
    MoveAction m_onMove;
    bool m_targeted = false;
    QPointer<QWidget> m_bar;
};

} // namespace brivane
