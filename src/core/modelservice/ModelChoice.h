#pragma once

#include "core/foundation/Json.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace brivane {

// A model with the reasoning effort to ask it for; both are sent to the service unchanged.
struct ModelChoice {
    QString model;
    QString effort;

    // The catalogue's models in picker order.
    [[nodiscard]] static QStringList models();
    // The fixed choice for routing decisions; not user-selectable.
    [[nodiscard]] static ModelChoice routing();
    // The efforts offered for a model, in picker order.
    [[nodiscard]] static QStringList efforts(QStringView model);

    // The output allowance for an answer of `visible` tokens: the effort's reserve added,
    // capped at the catalogue's ceiling.
    [[nodiscard]] qint64 outputBudget(qint64 visible) const;
    // True for a catalogue model with one of the efforts offered for it.
    [[nodiscard]] bool valid() const;

    bool operator==(const ModelChoice &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ModelChoice> fromJson(const QJsonValue &value);
};

} // namespace brivane
