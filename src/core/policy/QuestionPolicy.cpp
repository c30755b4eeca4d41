/*
 * Builds and queries the answer policy of one question. resolve takes the router's type, or falls
 * back to the interview preset when that type is absent, unknown or mixed; it then lets
 * personal-experience phrasing and then a same-question continuation override the result, and it
 * maps the role title to em, ic or general. The allows methods and maxQuickTokens look up the
 * type's rule in InterviewPolicySpec and combine its flags with the router's needs. instructions
 * joins the spec texts for the type, role and channel, and toJson and fromJson use the same five
 * keys.
 */
#include "core/policy/QuestionPolicy.h"

#include "core/policy/InterviewPolicySpec.h"

namespace brivane {

namespace {

constexpr QStringView none = u"none";

bool containsAny(const QString &text, std::initializer_list<QStringView> phrases)
{
    for (QStringView phrase : phrases) {
        if (text.contains(phrase))
            return true;
    }
    return false;
}

// Returns nullptr when the spec has no rule for the type; the callers then deny, or fall back to
// 1500 tokens.
const QuestionRule *ruleOf(QuestionType type)
{
    const auto &rules = InterviewPolicySpec::rules();
    const auto it = rules.constFind(rawValue(type));
    return it == rules.cend() ? nullptr : &it.value();
}

// The role emphasis a role title implies.
QString roleEmphasis(const QString &roleTitle)
{
    const QString lowered = roleTitle.toLower();
    // The manager test comes first: a senior engineering manager is "em".
    if (containsAny(lowered, {u"manager", u"head of", u"director"}))
        return QStringLiteral("em");
    // Matching is by substring: "Principal Engineer" gives "ic", and "Software Engineer" gives
    // "general".
    if (containsAny(lowered, {u"senior", u"staff", u"principal", u"l6", u"l7"}))
        return QStringLiteral("ic");
    return QStringLiteral("general");
}

} // namespace

QuestionPolicy QuestionPolicy::make(QuestionType type, QString role, QString deepNeed, QString externalEvidence)
{
    return QuestionPolicy {
        InterviewPolicySpec::version(), type, std::move(role), std::move(deepNeed), std::move(externalEvidence)};
}

QuestionPolicy QuestionPolicy::resolve(const std::optional<QString> &classified, const QString &question,
    const QString &preset, const QString &role, const std::optional<QString> &deepNeed,
    const std::optional<QString> &externalEvidence, const std::optional<QuestionPolicy> &previous,
    const std::optional<QString> &relation)
{
    // An unknown raw value, like a missing one, falls back to the preset, as does "mixed".
    std::optional<QuestionType> routed = classified ? questionTypeFromRaw(*classified) : std::nullopt;
    QuestionType type = routed && *routed != QuestionType::mixed ? *routed : questionTypePreset(preset);

    // Requests for the user's own experience stay personal whatever technical words the
    // router saw.
    const QString lowered = question.toLower();
    // The question is lowered only for the English phrases. "Tell me about a time you scaled a
    // system" becomes behavioral even if the router said system_design.
    if (containsAny(lowered,
            {u"tell me about a time", u"describe a time", u"give an example of when", u"tell me about yourself",
                u"介绍一下你自己", u"讲一次", u"讲讲你如何", u"你曾经"}))
        type = QuestionType::behavioral;

    // A continuation keeps the type of the question it continues, overriding both above.
    if (relation && *relation == u"same" && previous && previous->type != QuestionType::mixed)
        type = previous->type;

    // Missing needs become "none", which every allows check treats as no need.
    return make(type, roleEmphasis(role), deepNeed.value_or(none.toString()), externalEvidence.value_or(none.toString()));
}

bool QuestionPolicy::allowsShared() const
{
    const QuestionRule *rule = ruleOf(type);
    if (!rule || !rule->shared)
        return false;
    // Knowledge and motivation questions share only when the router reported some need; the other
    // shared types always do.
    if (type == QuestionType::knowledge || type == QuestionType::motivation)
        return externalEvidence != none || deepNeed != none;
    return true;
}

bool QuestionPolicy::allowsAutomaticDeep() const
{
    const QuestionRule *rule = ruleOf(type);
    return rule && rule->autoDeep && deepNeed != none;
}

bool QuestionPolicy::allowsWeb() const
{
    const QuestionRule *rule = ruleOf(type);
    return rule && rule->web && externalEvidence != none;
}

int QuestionPolicy::maxQuickTokens() const
{
    const QuestionRule *rule = ruleOf(type);
    // 1500 is the limit when the spec has no rule for the type.
    return rule ? rule->maxTokens : 1500;
}

QString QuestionPolicy::instructions(QStringView channel) const
{
    QString roleText;
    if (role == u"em")
        roleText = InterviewPolicySpec::em();
    else if (role == u"ic")
        roleText = InterviewPolicySpec::ic();
    // Any channel other than "insights" gets the quick text.
    const QString &channelText
        = channel == u"insights" ? InterviewPolicySpec::insights() : InterviewPolicySpec::quick();
    // An empty role text is still joined, leaving an empty paragraph.
    const QString separator = QStringLiteral("\n\n");
    return InterviewPolicySpec::common() + separator + questionTypePrompt(type) + separator + roleText + separator
        + channelText;
}

QJsonObject QuestionPolicy::toJson() const
{
    // The type is stored as its raw value, which fromJson reads back through questionTypeFromRaw.
    return QJsonObject {
        {QStringLiteral("version"), version},
        {QStringLiteral("type"), rawValue(type)},
        {QStringLiteral("role"), role},
        {QStringLiteral("deepNeed"), deepNeed},
        {QStringLiteral("externalEvidence"), externalEvidence},
    };
}

JsonResult<QuestionPolicy> QuestionPolicy::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("QuestionPolicy"));
    QuestionPolicy policy;
    policy.version = r.string(QStringLiteral("version"));
    policy.type = r.enumeration<QuestionType>(QStringLiteral("type"), questionTypeFromRaw);
    policy.role = r.string(QStringLiteral("role"));
    policy.deepNeed = r.string(QStringLiteral("deepNeed"));
    policy.externalEvidence = r.string(QStringLiteral("externalEvidence"));
    return r.finish(std::move(policy));
}

} // namespace brivane
