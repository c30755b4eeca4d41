#pragma once

#include <QList>
#include <QUuid>

#include <optional>

namespace brivane {

// The list edit behind every reorder gesture.
namespace LibraryOrdering {

// Moves `source` to the position of `target`: after it when moving towards the end,
// before it when moving towards the start. None when either id is missing, they are
// the same, or the list is empty.
[[nodiscard]] std::optional<QList<QUuid>> move(const QList<QUuid> &ids, const QUuid &source, const QUuid &target);

} // namespace LibraryOrdering

} // namespace brivane
