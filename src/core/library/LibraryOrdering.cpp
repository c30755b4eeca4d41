/*
 * Moves one id to the position of another in a copy of the list.
 */
#include "core/library/LibraryOrdering.h"

namespace brivane::LibraryOrdering {

std::optional<QList<QUuid>> move(const QList<QUuid> &ids, const QUuid &source, const QUuid &target)
{
    if (ids.isEmpty())
        return std::nullopt;
    const qsizetype from = ids.indexOf(source);
    const qsizetype to = ids.indexOf(target);
    if (from < 0 || to < 0 || from == to)
        return std::nullopt;
    QList<QUuid> moved = ids;
    // After the removal, inserting at the target's old index lands after it when moving forward
    // and before it when moving back: [A,B,C] with A onto C gives [B,C,A].
    moved.removeAt(from);
    moved.insert(to, source);
    return moved;
}

} // namespace brivane::LibraryOrdering
