#pragma once

#include "core/foundation/Json.h"
#include "core/model/Speaker.h"

#include <QString>

namespace brivane {

// One recognised speech segment. `id` stays the same while the recogniser revises the
// segment from partial to final.
struct Transcript {
    QString id;
    Speaker speaker = Speaker::interviewer;
    QString text;
    bool isFinal = false;
    double time = 0; // session clock, seconds

    bool operator==(const Transcript &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<Transcript> fromJson(const QJsonValue &value);
};

} // namespace brivane
