#pragma once

#include "app/prompting/GeneratedHint.h"
#include "app/prompting/Interpretation.h"
#include "core/foundation/Json.h"
#include "core/model/Settings.h"

namespace brivane {

// The single reply of a screen-free personal conversation: the router's decision and,
// when useful, the answer, in one flat object ("interpretation" beside the answer keys).
struct PersonalTurn {
    Interpretation interpretation;
    GeneratedHint hint;

    // Whether the answer may be shown as it is: a visible answer to a complete personal or
    // simple knowledge question that needs no shared material, deeper analysis or research.
    [[nodiscard]] bool canUseHint(const Settings &settings) const;

    bool operator==(const PersonalTurn &) const = default;

    [[nodiscard]] static JsonResult<PersonalTurn> fromJson(const QJsonValue &value);
};

} // namespace brivane
