#include "core/model/TranscriptStore.h"

#include <algorithm>

namespace brivane {

bool TranscriptStore::upsert(const Transcript &segment)
{
    // A blank delivery must not blank a segment that already has words.
    if (segment.text.trimmed().isEmpty())
        return false;

    // Read through a const list until something changes: a list shared with a published
    // copy would otherwise be copied whole. Revisions are mostly of the newest segments.
    const QList<Transcript> &items = m_items;
    const auto found
        = std::find_if(items.crbegin(), items.crend(), [&](const Transcript &item) { return item.id == segment.id; });
    if (found == items.crend()) {
        // The list is always sorted, so inserting after every segment of equal or earlier
        // time is the stable sort of the appended list: equal times keep arrival order.
        const auto place = std::upper_bound(items.cbegin(), items.cend(), segment.time,
            [](double time, const Transcript &item) { return time < item.time; });
        m_items.insert(place - items.cbegin(), segment);
        return true;
    }
    if (found->isFinal || *found == segment)
        return false;
    Transcript &revised = m_items[items.crend() - found - 1];
    revised.text = segment.text;
    revised.isFinal = segment.isFinal;
    return true;
}

} // namespace brivane
