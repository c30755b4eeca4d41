#pragma once

#include "core/foundation/Json.h"
#include "core/insights/SessionAnalysis.h"
#include "core/sync/CloudSessionContent.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// One finished conversation: a row of the backend's "interview_sessions" table and one
// entry of the history.
struct CloudInterview {
    QUuid id;
    QString title;
    QString company;
    QString role;
    QString interviewed_on; // "yyyy-MM-dd"
    QString import_hash;
    std::optional<SessionAnalysis> analysis;
    CloudSessionContent content;
    double last_event_seconds = 0;

    bool operator==(const CloudInterview &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<CloudInterview> fromJson(const QJsonValue &value);
};

} // namespace brivane
