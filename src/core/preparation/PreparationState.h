#pragma once

#include "core/foundation/Json.h"
#include "core/preparation/PreparationCoverage.h"
#include "core/preparation/PreparationLink.h"
#include "core/preparation/PreparationMatch.h"
#include "core/preparation/PreparationMaterial.h"
#include "core/preparation/PreparationRequirement.h"
#include "core/preparation/PreparationTarget.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace brivane {

// The whole preparation state of an account, as a state request and most actions return
// it. Every list keeps the order the service sent.
struct PreparationState {
    QList<PreparationTarget> targets;
    // The current target; absent (missing or null) when there is none.
    std::optional<PreparationTarget> target;
    QList<PreparationRequirement> requirements;
    QList<PreparationMaterial> materials;
    QList<PreparationMatch> matches;
    QList<PreparationLink> links;
    PreparationCoverage coverage;
    // Materials of the current target still await analysis.
    bool needs_analysis = false;
    // The service can run the analysis now.
    bool model_available = false;

    bool operator==(const PreparationState &) const = default;

    [[nodiscard]] static JsonResult<PreparationState> fromJson(const QJsonValue &value);
    // Parses reply bytes and decodes them.
    [[nodiscard]] static JsonResult<PreparationState> decode(QByteArrayView body);
};

} // namespace brivane
