#pragma once

#include "core/knowledge/SharedKnowledgeHit.h"

#include <QList>
#include <QString>

namespace brivane {

// The outcome of one shared-knowledge lookup. It never fails: a lookup that produced no
// usable reply has no hits, and `detail` says what happened, for the caller's debug view.
struct SharedLookup {
    QList<SharedKnowledgeHit> hits;
    QString detail;

    bool operator==(const SharedLookup &) const = default;
};

} // namespace brivane
