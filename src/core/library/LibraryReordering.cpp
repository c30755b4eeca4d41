/*
 * Encodes reorder drags as pipe-separated text and turns both drops and move-by-one commands into
 * new sibling orders through LibraryOrdering::move. A drop is accepted only when the payload's
 * prefix, type and parent text match the target row's, so nodes cannot be dropped among rows of
 * another type or parent.
 */
#include "core/library/LibraryReordering.h"

#include "core/foundation/Uuid.h"
#include "core/library/LibraryOrdering.h"

namespace brivane::LibraryReordering {

namespace {

const QString prefix = QStringLiteral("brivane-order");

QString parentText(const std::optional<QUuid> &parent)
{
    // A missing parent is written as "root", the same text that drop compares against.
    return parent ? uuidUpper(*parent) : QStringLiteral("root");
}

} // namespace

QString payload(const QString &type, const std::optional<QUuid> &parent, const QUuid &id)
{
    return QStringList{prefix, type, parentText(parent), uuidUpper(id)}.join(QLatin1Char('|'));
}

std::optional<QList<QUuid>> moveBy(const QList<QUuid> &ids, const QUuid &id, int offset)
{
    const qsizetype index = ids.indexOf(id);
    if (index < 0)
        return std::nullopt;
    const qsizetype target = index + offset;
    // For example, the first id with offset -1 gives target -1, so there is no move.
    if (target < 0 || target >= ids.size())
        return std::nullopt;
    // Moving onto the neighbour's id swaps the two, because move puts the source after a later
    // target and before an earlier one.
    return LibraryOrdering::move(ids, id, ids.at(target));
}

bool handleActive(bool enabled, const QList<QUuid> &ids)
{
    return enabled && ids.size() >= 2;
}

QString handleTooltip(bool enabled)
{
    return enabled ? QStringLiteral("Drag to reorder. Right-click to move up or down.")
                   : QStringLiteral("Sync your library to reorder.");
}

QString handleAccessibilityLabel(const QString &title)
{
    return QStringLiteral("Reorder ") + title;
}

std::optional<QList<QUuid>> drop(const QStringList &texts, const QUuid &id, const QString &type,
    const std::optional<QUuid> &parent, const QList<QUuid> &ids, bool enabled)
{
    // Exactly one dragged text is accepted; a drag carrying several texts is refused.
    if (!enabled || texts.size() != 1)
        return std::nullopt;
    const QStringList fields = texts.constFirst().split(QLatin1Char('|'), Qt::KeepEmptyParts);
    // Empty fields are kept, so a payload such as "brivane-order||root|X" still has four fields
    // and is refused on its type.
    if (fields.size() != 4 || fields.at(0) != prefix || fields.at(1) != type || fields.at(2) != parentText(parent))
        return std::nullopt;
    // Dropping a row onto itself gets past this check, and move then returns none because source
    // and target are the same.
    const std::optional<QUuid> source = parseUuid(fields.at(3));
    if (!source)
        return std::nullopt;
    return LibraryOrdering::move(ids, *source, id);
}

} // namespace brivane::LibraryReordering
