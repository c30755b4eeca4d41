#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// One titled section of a long answer.
struct AnswerSection {
    QString kind;
    QString title;
    QString content;

    bool operator==(const AnswerSection &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<AnswerSection> fromJson(const QJsonValue &value);
};

} // namespace brivane
