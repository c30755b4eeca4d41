/*
 * Converts QuestionType to and from its raw string and maps each type to its instruction text in
 * InterviewPolicySpec. questionTypePreset derives a default type from a free interview-type text
 * through ordered keyword tests, of which the first match wins; an empty or unmatched text gives
 * mixed.
 */
#include "core/policy/QuestionType.h"

#include "core/foundation/UnicodeRegex.h"
#include "core/policy/InterviewPolicySpec.h"

namespace brivane {

QString rawValue(QuestionType type)
{
    switch (type) {
    case QuestionType::behavioral: return QStringLiteral("behavioral");
    case QuestionType::project: return QStringLiteral("project");
    case QuestionType::coding: return QStringLiteral("coding");
    case QuestionType::design_review: return QStringLiteral("design_review");
    case QuestionType::system_design: return QStringLiteral("system_design");
    case QuestionType::ml_design: return QStringLiteral("ml_design");
    case QuestionType::knowledge: return QStringLiteral("knowledge");
    case QuestionType::motivation: return QStringLiteral("motivation");
    case QuestionType::mixed: return QStringLiteral("mixed");
    }
    // This return is reached only for a value outside the listed cases, and its empty string
    // matches no type in questionTypeFromRaw.
    return {};
}

std::optional<QuestionType> questionTypeFromRaw(QStringView raw)
{
    // The match is exact and case-sensitive, so "Behavioral" yields nullopt.
    for (QuestionType type : allQuestionTypes) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

const QString &questionTypePrompt(QuestionType type)
{
    switch (type) {
    case QuestionType::behavioral: return InterviewPolicySpec::behavioral();
    case QuestionType::project: return InterviewPolicySpec::project();
    case QuestionType::coding: return InterviewPolicySpec::coding();
    case QuestionType::design_review: return InterviewPolicySpec::design_review();
    case QuestionType::system_design: return InterviewPolicySpec::system_design();
    case QuestionType::ml_design: return InterviewPolicySpec::ml_design();
    case QuestionType::knowledge: return InterviewPolicySpec::knowledge();
    case QuestionType::motivation: return InterviewPolicySpec::motivation();
    case QuestionType::mixed: return InterviewPolicySpec::mixed();
    }
    // A value outside the listed cases gets the mixed text.
    return InterviewPolicySpec::mixed();
}

QuestionType questionTypePreset(QStringView interviewType)
{
    // The word boundaries let "hr screen" match but not "three" or "through".
    static const QRegularExpression hrWord = unicodeRegex(QStringLiteral("\\bhr\\b"));
    const QString text = interviewType.toString().toLower();
    // The first rule that matches decides, so the order settles overlaps ("ML system
    // design" is ml_design, "HTML coding" is coding).
    if (text.contains(u"recruiter") || hrWord.match(text).hasMatch())
        return QuestionType::motivation;
    // For example, "People manager round" gives behavioral, since this test comes before any later
    // one.
    if (text.contains(u"behavior") || text.contains(u"people"))
        return QuestionType::behavioral;
    if (text.contains(u"project"))
        return QuestionType::project;
    if (text.contains(u"coding"))
        return QuestionType::coding;
    if (text.contains(u"review"))
        return QuestionType::design_review;
    if (text.contains(u"ml") || text.contains(u"llm"))
        return QuestionType::ml_design;
    if (text.contains(u"system"))
        return QuestionType::system_design;
    if (text.contains(u"knowledge"))
        return QuestionType::knowledge;
    if (text.contains(u"motivation"))
        return QuestionType::motivation;
    return QuestionType::mixed;
}

} // namespace brivane
