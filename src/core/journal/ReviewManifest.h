#pragma once

#include "core/foundation/Json.h"

#include <QUuid>

namespace brivane {

// The summary of one journal, posted after its event chunks.
struct ReviewManifest {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schema_version = currentSchemaVersion;
    QUuid session_id;
    qint64 chunks = 0;
    qint64 events = 0;
    qint64 dropped = 0;
    bool interrupted = false;
    bool images_retained = false;

    // Schema version 1; screen images are never kept with the evidence.
    [[nodiscard]] static ReviewManifest make(
        const QUuid &session_id, qint64 chunks, qint64 events, qint64 dropped, bool interrupted);

    bool operator==(const ReviewManifest &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewManifest> fromJson(const QJsonValue &value);
};

} // namespace brivane
