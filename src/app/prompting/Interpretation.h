#pragma once

#include "app/prompting/PublicSearchIntent.h"
#include "core/foundation/Json.h"

#include <QString>

#include <optional>

namespace brivane {

struct HintSnapshot;
class QuickPromptPolicy;

// The router's decision about the current moment of the conversation. Texts are kept as
// the reply gave them: the schema constrains them on the model's side. Keys and member
// names are the reply's.
struct Interpretation {
    QString action; // "answer", "adapt", "review", "wait" or "ignore"
    QString question;
    QString reason;
    bool invalidates_previous = false;
    std::optional<QString> question_relation; // "same", "follow_up" or "new"
    std::optional<bool> needs_deep;
    std::optional<bool> needs_web;
    std::optional<PublicSearchIntent> public_search_intent;
    std::optional<QString> question_type;
    std::optional<QString> answer_stage;
    std::optional<QString> deep_need;
    std::optional<QString> external_evidence_need;

    // The decision used when the protected context does not fit the routing budget:
    // review, so the answer call with its larger budget judges the question.
    [[nodiscard]] static Interpretation contextTooLarge();

    // A "wait" or "ignore" turned back into a review when the newest speech is the
    // interviewer's and still holds a request no answer was shown for; none otherwise.
    [[nodiscard]] std::optional<Interpretation> reviewingCurrentSpeech(
        const HintSnapshot &snapshot, const QuickPromptPolicy &answered) const;

    bool operator==(const Interpretation &) const = default;

    // The four decision keys are required; the others may be missing or null.
    [[nodiscard]] static JsonResult<Interpretation> fromJson(const QJsonValue &value);
};

} // namespace brivane
