#pragma once

#include "core/foundation/Json.h"
#include "core/modelservice/ModelCatalogue.h"
#include "core/modelservice/ModelChoice.h"

#include <optional>

namespace brivane {

// The account's model choices per purpose. An absent override follows `deep`.
struct ModelPreferences {
    qint64 version = 1; // only 1 is valid
    ModelChoice quick{modelcatalogue::solModel.toString(), QStringLiteral("low")};
    ModelChoice deep{modelcatalogue::solModel.toString(), QStringLiteral("medium")};
    std::optional<ModelChoice> python; // Python tests
    std::optional<ModelChoice> preparation; // preparation analysis
    std::optional<ModelChoice> review; // session reports

    // The format version is known and every choice, present overrides included, is valid.
    [[nodiscard]] bool valid() const;

    bool operator==(const ModelPreferences &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ModelPreferences> fromJson(const QJsonValue &value);
};

} // namespace brivane
