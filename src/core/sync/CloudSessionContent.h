#pragma once

#include "core/foundation/Json.h"
#include "core/journal/SessionReview.h"
#include "core/model/PromptEntry.h"
#include "core/model/Transcript.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// What a finished conversation holds: what was said, what was shown, what was on screen.
struct CloudSessionContent {
    std::optional<bool> diagnosticOnly; // a record kept only for its diagnostics
    std::optional<SessionReview> review;
    bool demo = false;
    QList<Transcript> conversation;
    QList<PromptEntry> prompts;
    QString screenText;

    // True when not marked diagnostic-only and nothing was said, shown or read.
    [[nodiscard]] bool isEmpty() const;

    bool operator==(const CloudSessionContent &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<CloudSessionContent> fromJson(const QJsonValue &value);
};

} // namespace brivane
