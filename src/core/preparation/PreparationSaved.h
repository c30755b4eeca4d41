#pragma once

#include "core/foundation/Json.h"
#include "core/preparation/PreparationTarget.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace brivane {

// The body of an action reply that created something: a material ("start_story") or a
// target ("save_target"). Both keys may be missing or null, so any object whose present
// keys have these shapes reads as one; a full state whose current target is complete
// reads as one too, which is why callers look at the content, not at the kind.
struct PreparationSaved {
    std::optional<QString> material_id;
    std::optional<PreparationTarget> target;

    bool operator==(const PreparationSaved &) const = default;

    [[nodiscard]] static JsonResult<PreparationSaved> fromJson(const QJsonValue &value);
    [[nodiscard]] static JsonResult<PreparationSaved> decode(QByteArrayView body);
};

} // namespace brivane
