#pragma once

#include "core/model/Transcript.h"

#include <QList>

namespace brivane {

// The live transcript of both speakers. Recognition delivers a segment many times under
// one id, partial first and final last; the store merges the deliveries into one list,
// ascending by time, with at most one segment per id.
class TranscriptStore
{
public:
    [[nodiscard]] const QList<Transcript> &items() const { return m_items; }

    // Merges one delivery. Returns whether the list changed; a final segment is never
    // revised, and a revision keeps the segment's speaker, time and place.
    bool upsert(const Transcript &segment);

private:
    QList<Transcript> m_items;
};

} // namespace brivane
