#pragma once

#include "core/foundation/Json.h"
#include "core/sync/CloudKnowledge.h"

namespace brivane {

// One knowledge entry of the replica with the state the backend does not hold.
struct SyncedKnowledge {
    CloudKnowledge record;
    bool dirty = false; // changes the backend has not confirmed yet
    bool selected = false; // used in conversations; local, never uploaded

    [[nodiscard]] const QUuid &id() const { return record.id; }

    bool operator==(const SyncedKnowledge &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SyncedKnowledge> fromJson(const QJsonValue &value);
};

} // namespace brivane
