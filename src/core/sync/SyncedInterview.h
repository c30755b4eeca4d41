#pragma once

#include "core/foundation/Json.h"
#include "core/sync/CloudInterview.h"

namespace brivane {

// One conversation of the replica's history with its sync flags.
struct SyncedInterview {
    CloudInterview record;
    bool uploaded = false; // stored on the backend
    bool pendingDelete = false; // deleted here; the backend row goes next
    // Saved again after an older version went up: the backend's row is older, so a history
    // download must not bring it back over this record. Kept until this record goes up.
    bool newerThanBackend = false;

    [[nodiscard]] const QUuid &id() const { return record.id; }

    bool operator==(const SyncedInterview &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SyncedInterview> fromJson(const QJsonValue &value);
};

} // namespace brivane
