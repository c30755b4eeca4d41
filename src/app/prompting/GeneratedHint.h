#pragma once

#include "core/foundation/Json.h"
#include "core/policy/AnswerSection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivane {

// The model's short answer for the panel. Keys and member names are the reply's.
struct GeneratedHint {
    std::optional<QList<AnswerSection>> sections;
    bool should_show = false;
    QString title;
    QStringList bullets;
    QString body;
    QStringList sources; // ids of the supplied material the answer used

    // A non-blank title and at least one non-blank body, bullet or section content.
    [[nodiscard]] bool hasVisibleContent() const;

    bool operator==(const GeneratedHint &) const = default;

    [[nodiscard]] static JsonResult<GeneratedHint> fromJson(const QJsonValue &value);
};

} // namespace brivane
