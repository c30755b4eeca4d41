#pragma once

#include "core/foundation/Json.h"
#include "core/policy/QuestionType.h"

#include <QString>

#include <optional>

namespace brivane {

// The answer policy of the current question: its type, the role emphasis and the
// router's needs. Needs are compared only with "none"; any other value counts as a need.
struct QuestionPolicy {
    QString version;
    QuestionType type = QuestionType::mixed;
    QString role; // "em", "ic" or "general"
    QString deepNeed; // "none" or a need value of the router
    QString externalEvidence; // "none" or an evidence need of the router

    // A policy of the current format version.
    [[nodiscard]] static QuestionPolicy make(
        QuestionType type, QString role, QString deepNeed, QString externalEvidence);

    // The policy of a question from the router's classification, the conversation's
    // interview type, the role title and the policy of the question before.
    [[nodiscard]] static QuestionPolicy resolve(const std::optional<QString> &classified, const QString &question,
        const QString &preset, const QString &role, const std::optional<QString> &deepNeed,
        const std::optional<QString> &externalEvidence, const std::optional<QuestionPolicy> &previous,
        const std::optional<QString> &relation);

    [[nodiscard]] bool allowsShared() const;
    [[nodiscard]] bool allowsAutomaticDeep() const;
    [[nodiscard]] bool allowsWeb() const;
    [[nodiscard]] int maxQuickTokens() const;

    // The system instructions of an answer request for an output channel ("quick" or
    // "insights").
    [[nodiscard]] QString instructions(QStringView channel) const;

    bool operator==(const QuestionPolicy &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<QuestionPolicy> fromJson(const QJsonValue &value);
};

} // namespace brivane
