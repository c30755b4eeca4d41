#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace brivane {

// The rules behind the reorder handles and drop targets of the library rows: the drag
// payload, the handle's move-by-one commands and the checks a drop passes.
namespace LibraryReordering {

// "brivane-order|<type>|<parent or root>|<id>", ids in upper-case text.
[[nodiscard]] QString payload(const QString &type, const std::optional<QUuid> &parent, const QUuid &id);

// The handle's "Move up" (-1) and "Move down" (+1): the new order, or none when the node
// is not listed or has no neighbour on that side.
[[nodiscard]] std::optional<QList<QUuid>> moveBy(const QList<QUuid> &ids, const QUuid &id, int offset);

// Whether the handle offers a drag and commands at all: enabled, with at least two siblings.
[[nodiscard]] bool handleActive(bool enabled, const QList<QUuid> &ids);
[[nodiscard]] QString handleTooltip(bool enabled);
[[nodiscard]] QString handleAccessibilityLabel(const QString &title);

// The new sibling order a drop of `texts` onto the row (`id`, `type`, `parent`, `ids`)
// asks for, or none when the drop is refused.
[[nodiscard]] std::optional<QList<QUuid>> drop(const QStringList &texts, const QUuid &id, const QString &type,
    const std::optional<QUuid> &parent, const QList<QUuid> &ids, bool enabled);

} // namespace LibraryReordering

} // namespace brivane
