#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brivane {

// The recognised kind of question. The raw value of each case is its name; the order is
// the order the routing schema lists them in.
enum class QuestionType {
    behavioral,
    project,
    coding,
    design_review,
    system_design,
    ml_design,
    knowledge,
    motivation,
    mixed,
};

inline constexpr std::array<QuestionType, 9> allQuestionTypes{
    QuestionType::behavioral,    QuestionType::project,   QuestionType::coding,
    QuestionType::design_review, QuestionType::system_design, QuestionType::ml_design,
    QuestionType::knowledge,     QuestionType::motivation, QuestionType::mixed,
};

[[nodiscard]] QString rawValue(QuestionType type);
[[nodiscard]] std::optional<QuestionType> questionTypeFromRaw(QStringView raw);

// The instruction text of the type (the policy text named like its raw value).
[[nodiscard]] const QString &questionTypePrompt(QuestionType type);

// The question type an interview-type text (as chosen in the setup form) implies.
[[nodiscard]] QuestionType questionTypePreset(QStringView interviewType);

} // namespace brivane
