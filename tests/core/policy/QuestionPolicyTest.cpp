#include "core/policy/QuestionPolicy.h"
#include "core/policy/InterviewPolicySpec.h"

#include <gtest/gtest.h>

#include <QtConcurrent>

using namespace brivane;

namespace {

std::optional<QString> text(const char16_t *value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf16(value);
}

QuestionPolicy policy(QuestionType type, const char *deepNeed = "none", const char *externalEvidence = "none",
    const char *role = "general")
{
    return QuestionPolicy::make(
        type, QString::fromUtf8(role), QString::fromUtf8(deepNeed), QString::fromUtf8(externalEvidence));
}

} // namespace

TEST(QuestionPolicy, ResolveChoosesTheType)
{
    const QuestionPolicy codingBefore = policy(QuestionType::coding);
    const QuestionPolicy mixedBefore = policy(QuestionType::mixed);
    struct Case {
        const char16_t *classified;
        const char16_t *question;
        const char16_t *preset;
        const QuestionPolicy *previous;
        const char16_t *relation;
        QuestionType expected;
    };
    const Case cases[] = {
        {u"mixed", u"", u"Behavioral", nullptr, nullptr, QuestionType::behavioral},
        {nullptr, u"", u"Coding round", nullptr, nullptr, QuestionType::coding},
        {u"System_Design", u"", u"Coding round", nullptr, nullptr, QuestionType::coding},
        {u"knowledge", u"", u"Coding round", nullptr, nullptr, QuestionType::knowledge},
        {u"coding", u"Tell me about a time you sped up a slow query", u"", nullptr, nullptr, QuestionType::behavioral},
        {u"system_design", u"请介绍一下你自己", u"", nullptr, nullptr, QuestionType::behavioral},
        // Continuation overrides both the router and the personal-experience phrases.
        {u"knowledge", u"", u"", &codingBefore, u"same", QuestionType::coding},
        {u"knowledge", u"Describe a time you failed", u"", &codingBefore, u"same", QuestionType::coding},
        {u"knowledge", u"", u"", &mixedBefore, u"same", QuestionType::knowledge},
        {u"knowledge", u"", u"", &codingBefore, u"Same", QuestionType::knowledge},
        {u"knowledge", u"", u"", &codingBefore, u"follow_up", QuestionType::knowledge},
        {u"knowledge", u"", u"", nullptr, u"same", QuestionType::knowledge},
    };
    for (const Case &c : cases) {
        const std::optional<QuestionPolicy> previous = c.previous ? std::optional(*c.previous) : std::nullopt;
        const QuestionPolicy resolved = QuestionPolicy::resolve(text(c.classified), *text(c.question), *text(c.preset),
            QString(), std::nullopt, std::nullopt, previous, text(c.relation));
        EXPECT_EQ(resolved.type, c.expected) << QString::fromUtf16(c.question).toStdString() << " / "
                                             << (c.classified ? QString::fromUtf16(c.classified).toStdString() : "-");
        EXPECT_EQ(resolved.version, QStringLiteral("interview-v1"));
        EXPECT_EQ(resolved.deepNeed, QStringLiteral("none"));
        EXPECT_EQ(resolved.externalEvidence, QStringLiteral("none"));
    }
}

TEST(QuestionPolicy, ResolveDerivesTheRoleAndKeepsTheNeeds)
{
    const std::pair<const char16_t *, const char *> roles[] = {
        {u"Staff Engineer", "ic"},
        {u"L7", "ic"},
        {u"Head of Platform", "em"},
        {u"Senior Engineering Manager", "em"},
        {u"Director, ML", "em"},
        {u"Principal engineer", "ic"},
        {u"Product designer", "general"},
        {u"", "general"},
    };
    for (const auto &[role, expected] : roles) {
        const QuestionPolicy resolved = QuestionPolicy::resolve(std::nullopt, QString(), QString(),
            QString::fromUtf16(role), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(resolved.role, QString::fromUtf8(expected)) << QString::fromUtf16(role).toStdString();
    }
    const QuestionPolicy withNeeds = QuestionPolicy::resolve(QStringLiteral("coding"), QString(), QString(), QString(),
        QStringLiteral("correctness_check"), QStringLiteral("version_behavior"), std::nullopt, std::nullopt);
    EXPECT_EQ(withNeeds.deepNeed, QStringLiteral("correctness_check"));
    EXPECT_EQ(withNeeds.externalEvidence, QStringLiteral("version_behavior"));
}

TEST(QuestionPolicy, PermissionsFollowTheRuleTable)
{
    struct Case {
        QuestionPolicy policy;
        bool shared;
        bool automaticDeep;
        bool web;
        int maxTokens;
    };
    const Case cases[] = {
        {policy(QuestionType::knowledge), false, false, false, 1500},
        {policy(QuestionType::knowledge, "none", "current_fact"), true, false, true, 1500},
        {policy(QuestionType::knowledge, "substantive_tradeoff"), true, true, false, 1500},
        {policy(QuestionType::motivation), false, false, false, 1500},
        {policy(QuestionType::motivation, "complex_follow_up", "current_fact"), true, false, true, 1500},
        {policy(QuestionType::design_review), true, false, false, 2400},
        {policy(QuestionType::system_design, "x", "y"), true, true, true, 2400},
        {policy(QuestionType::ml_design), true, false, false, 2400},
        {policy(QuestionType::coding, "correctness_check", "version_behavior"), false, true, true, 3400},
        {policy(QuestionType::project, "substantive_tradeoff"), false, true, false, 1500},
        {policy(QuestionType::behavioral, "x", "y"), false, false, false, 1500},
        {policy(QuestionType::mixed, "x", "y"), false, false, false, 1500},
    };
    for (const Case &c : cases) {
        const std::string name = rawValue(c.policy.type).toStdString() + " " + c.policy.deepNeed.toStdString() + "/"
            + c.policy.externalEvidence.toStdString();
        EXPECT_EQ(c.policy.allowsShared(), c.shared) << name;
        EXPECT_EQ(c.policy.allowsAutomaticDeep(), c.automaticDeep) << name;
        EXPECT_EQ(c.policy.allowsWeb(), c.web) << name;
        EXPECT_EQ(c.policy.maxQuickTokens(), c.maxTokens) << name;
    }
}

TEST(QuestionPolicy, InstructionsJoinFourParts)
{
    const QString sep = QStringLiteral("\n\n");
    const QuestionPolicy general = policy(QuestionType::coding);
    EXPECT_EQ(general.instructions(u"quick"),
        InterviewPolicySpec::common() + sep + InterviewPolicySpec::coding() + sep + sep + InterviewPolicySpec::quick());
    EXPECT_TRUE(general.instructions(u"quick").contains(
        QStringLiteral("a fact without corresponding evidence.\n\nProvide a solution")));
    EXPECT_TRUE(general.instructions(u"quick").contains(QStringLiteral("not an internal reasoning transcript.")));
    // Exact, case-sensitive comparisons.
    EXPECT_EQ(general.instructions(u"Insights"), general.instructions(u"quick"));
    EXPECT_TRUE(general.instructions(u"insights").endsWith(InterviewPolicySpec::insights()));

    const QuestionPolicy manager = policy(QuestionType::behavioral, "none", "none", "em");
    EXPECT_EQ(manager.instructions(u"insights"),
        InterviewPolicySpec::common() + sep + InterviewPolicySpec::behavioral() + sep + InterviewPolicySpec::em() + sep
            + InterviewPolicySpec::insights());
    const QuestionPolicy senior = policy(QuestionType::mixed, "none", "none", "ic");
    EXPECT_EQ(senior.instructions(u"quick"),
        InterviewPolicySpec::common() + sep + InterviewPolicySpec::mixed() + sep + InterviewPolicySpec::ic() + sep
            + InterviewPolicySpec::quick());
}

TEST(InterviewPolicySpec, TextsKeepTheirExactForm)
{
    struct Case {
        const QString &text;
        qsizetype lines;
        const char16_t *firstLine;
    };
    const Case cases[] = {
        {InterviewPolicySpec::common(), 26, u"You are brivane, a real-time conversation assistant."},
        {InterviewPolicySpec::behavioral(), 18,
            u"Use relevant user-authored stories and explicit personal experience only."},
        {InterviewPolicySpec::project(), 6, u"Ground the answer in the user's documented project and actual speech."},
        {InterviewPolicySpec::coding(), 14, u"Provide a solution the user can understand, implement and explain."},
        {InterviewPolicySpec::design_review(), 7, u"Review the supplied design before proposing a replacement."},
        {InterviewPolicySpec::system_design(), 7,
            u"Design from the goals, constraints and critical request or data path."},
        {InterviewPolicySpec::ml_design(), 7,
            u"Start with the product objective, measurable success criteria and a practical baseline."},
        {InterviewPolicySpec::knowledge(), 5,
            u"Answer the question directly with an accurate explanation, intuition and a useful"},
        {InterviewPolicySpec::motivation(), 6,
            u"Separate the user's personal motivation from public facts about the company or role."},
        {InterviewPolicySpec::mixed(), 1,
            u"Answer only the complete current question. Do not invent a task from isolated keywords. If the question "
            u"is "
            u"incomplete, return should_show=false."},
        {InterviewPolicySpec::em(), 3,
            u"EM: When relevant, emphasize technical judgment, prioritization, accountability,"},
        {InterviewPolicySpec::ic(), 3, u"Senior IC: When relevant, emphasize mechanisms, interfaces, constraints,"},
        {InterviewPolicySpec::quick(), 8, u"Return a glanceable answer with the next useful content first."},
        {InterviewPolicySpec::insights(), 8,
            u"Use the latest snapshot, including actual user speech and displayed quick guidance."},
        {InterviewPolicySpec::routing(), 8, u"Classify the actual question, not isolated technical keywords."},
    };
    for (const Case &c : cases) {
        const QStringList lines = c.text.split(u'\n');
        EXPECT_EQ(lines.size(), c.lines) << lines.first().toStdString();
        EXPECT_EQ(lines.first(), QString::fromUtf16(c.firstLine));
        EXPECT_FALSE(c.text.endsWith(u'\n'));
    }
    // The one typographic apostrophe; every other one is plain.
    EXPECT_TRUE(InterviewPolicySpec::common().contains(QStringLiteral("evidence of the user\u2019s biography")));
    EXPECT_EQ(InterviewPolicySpec::common().count(QChar(0x2019)), 1);
    EXPECT_TRUE(InterviewPolicySpec::common().contains(QStringLiteral("the user's own material")));
    EXPECT_EQ(InterviewPolicySpec::common().split(u'\n').at(3), QString());
    EXPECT_EQ(InterviewPolicySpec::routing().split(u'\n').last(),
        QStringLiteral("Insufficient personal evidence is never a reason to search the web for a story."));
    EXPECT_EQ(questionTypePrompt(QuestionType::design_review), InterviewPolicySpec::design_review());
    EXPECT_EQ(InterviewPolicySpec::version(), QStringLiteral("interview-v1"));
}

TEST(InterviewPolicySpec, TablesAreBuiltOnceAndShared)
{
    // Concurrent first use sees one table.
    const QList<const void *> seen = QtConcurrent::blockingMapped(
        QList<int>(16, 0), [](int) { return static_cast<const void *>(&InterviewPolicySpec::rules()); });
    for (const void *address : seen)
        EXPECT_EQ(address, seen.first());
    EXPECT_EQ(InterviewPolicySpec::rules().size(), 9);
    for (QuestionType type : allQuestionTypes)
        EXPECT_TRUE(InterviewPolicySpec::rules().contains(rawValue(type)));
    EXPECT_EQ(InterviewPolicySpec::domains().firstKey(), QStringLiteral("engineering"));
    EXPECT_EQ(InterviewPolicySpec::domains().size(), 8);
    EXPECT_EQ(InterviewPolicySpec::companies().size(), 6);
}

TEST(QuestionPolicy, JsonFormIsStrict)
{
    const QuestionPolicy coding = policy(QuestionType::coding, "none", "none", "ic");
    const QByteArray expected
        = R"({"deepNeed":"none","externalEvidence":"none","role":"ic","type":"coding","version":"interview-v1"})";
    EXPECT_EQ(encodeJson(coding.toJson()).value(), expected);
    EXPECT_EQ(QuestionPolicy::fromJson(coding.toJson()).value(), coding);

    const char *rejected[] = {
        R"({"type":"coding","role":"ic","deepNeed":"none","externalEvidence":"none"})",
        R"({"version":"interview-v1","type":"design","role":"ic","deepNeed":"none","externalEvidence":"none"})",
        R"({"version":"interview-v1","type":"coding","role":1,"deepNeed":"none","externalEvidence":"none"})",
        R"({"version":"interview-v1","type":"coding","role":"ic","deepNeed":null,"externalEvidence":"none"})",
    };
    for (const char *json : rejected)
        EXPECT_FALSE(QuestionPolicy::fromJson(parseJsonObject(QByteArray(json)).value()).has_value()) << json;
}
