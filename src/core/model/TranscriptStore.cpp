#include "core/model/TranscriptStore.h"

#include <algorithm>

namespace brivane {

bool TranscriptStore::upsert(const Transcript &segment)
{
    // A blank delivery must not blank a segment that already has words.
    if (segment.text.trimmed().isEmpty())
        return false;

    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const Transcript &item) { return item.id == segment.id; });
    if (found == m_items.end()) {
        // The list is always sorted, so inserting after every segment of equal or earlier
        // time is the stable sort of the appended list: equal times keep arrival order.
        const auto place = std::upper_bound(m_items.begin(), m_items.end(), segment.time,
                                            [](double time, const Transcript &item) { return time < item.time; });
        m_items.insert(place, segment);
        return true;
    }
    if (found->isFinal || *found == segment)
        return false;
    found->text = segment.text;
    found->isFinal = segment.isFinal;
    return true;
}

} // namespace brivane
