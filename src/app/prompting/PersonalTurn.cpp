/*
 * Parses the combined personal reply and decides whether its answer may be shown as it came, by
 * resolving a QuestionPolicy from the decision and the settings.
 */
#include "app/prompting/PersonalTurn.h"

#include "core/policy/QuestionPolicy.h"

namespace brivane {

namespace {

bool isNoneOrAbsent(const std::optional<QString> &need)
{
    // A need the router left out counts the same as an explicit "none".
    return !need || *need == u"none";
}

} // namespace

bool PersonalTurn::canUseHint(const Settings &settings) const
{
    const Interpretation &decision = interpretation;
    const QuestionPolicy policy
        = QuestionPolicy::resolve(decision.question_type, decision.question, settings.interviewType, settings.role,
            decision.deep_need, decision.external_evidence_need, std::nullopt, decision.question_relation);
    const bool personalType = policy.type == QuestionType::behavioral || policy.type == QuestionType::motivation
        || policy.type == QuestionType::knowledge;
    // Every guard must hold: any shared, deep or web allowance, any deep or external need, or any
    // public search intent rejects the answer.
    return hint.should_show && hint.hasVisibleContent() && (decision.action == u"answer" || decision.action == u"adapt")
        && personalType && !policy.allowsShared() && !policy.allowsAutomaticDeep() && !policy.allowsWeb()
        && !decision.needs_web.value_or(false) && !decision.needs_deep.value_or(false)
        && isNoneOrAbsent(decision.deep_need) && isNoneOrAbsent(decision.external_evidence_need)
        && !decision.public_search_intent;
}

JsonResult<PersonalTurn> PersonalTurn::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PersonalTurn"));
    Interpretation interpretation = r.value(QStringLiteral("interpretation"), &Interpretation::fromJson);
    if (!r.ok())
        return std::unexpected(*r.error());
    // Parsing the whole value as a hint is what lets the answer keys sit beside "interpretation";
    // an interpretation error returns before this.
    auto hint = GeneratedHint::fromJson(value);
    if (!hint)
        return std::unexpected(hint.error());
    return PersonalTurn {std::move(interpretation), std::move(*hint)};
}

} // namespace brivane
