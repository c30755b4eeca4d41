#pragma once

#include "core/context/ContextEvent.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace brivane {

// Events cut from a session memory to be summarised, with the identity and version of
// the memory they came from so that a late reply can be recognised as stale.
struct CompactionBatch {
    QUuid sessionID;
    qint64 version = 0; // the memory's summary version when cut
    QList<ContextEvent> events; // in store order, distinct ids

    // The rendered events joined by blank lines: the text sent for compaction.
    [[nodiscard]] QString input() const;

    bool operator==(const CompactionBatch &) const = default;
};

} // namespace brivane
