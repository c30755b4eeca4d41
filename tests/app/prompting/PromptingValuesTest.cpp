/*
 * Checks the value types of the prompting pipeline. Interpretation, PublicSearchIntent,
 * GeneratedHint and PersonalTurn are decoded from JSON text, and each test checks what the decoder
 * keeps and what it rejects. Then it checks three decisions made on those values.
 * hasVisibleContent says whether a hint has visible text. canUseHint says whether a personal
 * turn's hint can be used as it is. reviewingCurrentSpeech turns a wait or ignore decision into a
 * review of the newest unanswered interviewer request. It builds snapshots with the shared
 * fixtures and records what was answered in QuickPromptPolicy values.
 */
#include "app/prompting/GeneratedHint.h"
#include "app/prompting/Interpretation.h"
#include "app/prompting/PersonalTurn.h"
#include "app/prompting/PublicSearchIntent.h"
#include "core/policy/QuickPromptPolicy.h"

#include "PromptingFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace brivane;
using test::candidate;
using test::interviewer;
using test::screen;
using test::snapshotOf;

namespace prompting_values_test {

// Text that does not parse gives a null document, whose object() is empty, so a bad literal shows
// up as a failed decode and not as a crash.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Holds only the four keys every decision must have, so each optional field of the decoded value
// stays absent.
const char *requiredOnly
    = R"({"action":"answer","question":"Why here?","reason":"complete","invalidates_previous":false})";

TEST(InterpretationTest, DecodesTheFourDecisionKeysStrictlyAndTheRestLoosely)
{
    const auto minimal = Interpretation::fromJson(parsed(requiredOnly));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal,
        (Interpretation {.action = "answer",
            .question = "Why here?",
            .reason = "complete",
            .invalidates_previous = false,
            .question_relation = {},
            .needs_deep = {},
            .needs_web = {},
            .public_search_intent = {},
            .question_type = {},
            .answer_stage = {},
            .deep_need = {},
            .external_evidence_need = {}}));

    // Every optional key is present here, plus an unknown "extra" key, which must not make the
    // decode fail.
    const auto full = Interpretation::fromJson(parsed(
        R"({"action":"maybe","question":"q","reason":"r","invalidates_previous":true,"question_relation":"new",
            "needs_deep":true,"needs_web":false,"public_search_intent":null,"question_type":"astrology",
            "answer_stage":"initial","deep_need":"none","external_evidence_need":"current_fact","extra":[1]})"));
    ASSERT_TRUE(full);
    // Texts stay as received, even outside the schema's enumerations.
    EXPECT_EQ(full->action, "maybe");
    EXPECT_EQ(full->question_type, QString("astrology"));
    EXPECT_EQ(full->needs_deep, true);
    EXPECT_EQ(full->needs_web, false);
    // A JSON null for the search intent decodes as absent, not as an error.
    EXPECT_FALSE(full->public_search_intent);
    EXPECT_EQ(full->external_evidence_need, QString("current_fact"));

    // Each entry breaks one rule of the strict keys. One misses a required key, one has null where
    // text is needed, and one gives 0 where a bool is needed. One has an optional of the wrong
    // type, and one has a search intent with no focus. Any one of these rejects the whole
    // decision.
    const struct {
        const char *name;
        const char *json;
    } broken[] = {
        {"no invalidates_previous", R"({"action":"answer","question":"q","reason":"r"})"},
        {"no action", R"({"question":"q","reason":"r","invalidates_previous":false})"},
        {"null question", R"({"action":"answer","question":null,"reason":"r","invalidates_previous":false})"},
        {"number as flag", R"({"action":"answer","question":"q","reason":"r","invalidates_previous":0})"},
        {"optional of the wrong type",
            R"({"action":"answer","question":"q","reason":"r","invalidates_previous":false,"needs_web":"yes"})"},
        {"intent without focus",
            R"({"action":"answer","question":"q","reason":"r","invalidates_previous":false,"public_search_intent":{"topics":["rag"]}})"},
    };
    for (const auto &c : broken)
        EXPECT_FALSE(Interpretation::fromJson(parsed(c.json))) << c.name;
    // A JSON value that is not an object is rejected as well.
    EXPECT_FALSE(Interpretation::fromJson(QJsonArray {}));
}

TEST(InterpretationTest, SearchIntentKeepsItsVersionBothWays)
{
    const QJsonObject withVersion
        = parsed(R"({"topics":["vllm","pytorch"],"focus":"latest features","version":"0.6"})");
    const auto intent = PublicSearchIntent::fromJson(withVersion);
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->topics, (QStringList {"vllm", "pytorch"}));
    EXPECT_EQ(intent->version, QString("0.6"));
    // The round trip must give back exactly the input object, so toJson writes the same key names
    // and adds no defaults.
    EXPECT_EQ(intent->toJson(), withVersion);

    const auto without = PublicSearchIntent::fromJson(parsed(R"({"topics":[],"focus":"architecture"})"));
    ASSERT_TRUE(without);
    // When there is no version, the key is left out rather than written as null or empty text.
    EXPECT_FALSE(without->toJson().contains("version"));

    // The intent nested in a decision decodes the same as the intent on its own.
    QJsonObject decision = parsed(requiredOnly);
    decision.insert("public_search_intent", withVersion);
    const auto decoded = Interpretation::fromJson(decision);
    ASSERT_TRUE(decoded && decoded->public_search_intent);
    EXPECT_EQ(*decoded->public_search_intent, *intent);
}

// A null "sections" decodes as absent. Leaving out "sources", giving should_show as text, or
// giving a section without title and content all reject the hint.
TEST(GeneratedHintTest, DecodesWithOptionalSections)
{
    const auto hint = GeneratedHint::fromJson(
        parsed(R"({"should_show":true,"title":"T","bullets":["a"],"body":"B","sources":["S"],"sections":null})"));
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->sections);
    EXPECT_EQ(hint->sources, QStringList {"S"});

    const auto sections = GeneratedHint::fromJson(parsed(
        R"({"should_show":true,"title":"T","bullets":[],"body":"","sources":[],
            "sections":[{"kind":"code","title":"Code","content":"x = 1"}]})"));
    ASSERT_TRUE(sections && sections->sections);
    EXPECT_EQ(sections->sections->at(0), (AnswerSection {"code", "Code", "x = 1"}));

    EXPECT_FALSE(GeneratedHint::fromJson(parsed(R"({"should_show":true,"title":"T","bullets":[],"body":"B"})")));
    EXPECT_FALSE(
        GeneratedHint::fromJson(parsed(R"({"should_show":"true","title":"T","bullets":[],"body":"B","sources":[]})")));
    EXPECT_FALSE(GeneratedHint::fromJson(parsed(
        R"({"should_show":true,"title":"T","bullets":[],"body":"B","sources":[],"sections":[{"kind":"code"}]})")));
}

// A hint is visible only when its title has something other than whitespace and at least one of
// body, a bullet or a section's content does too. The title of a section does not count.
TEST(GeneratedHintTest, VisibleContentNeedsATitleAndSomethingUnderIt)
{
    // Builds a shown hint from the parts one case needs; every field not passed stays at its
    // default.
    auto hint = [](QString title, QString body, QStringList bullets = {},
                    std::optional<QList<AnswerSection>> sections = std::nullopt) {
        GeneratedHint made;
        made.should_show = true;
        made.title = std::move(title);
        made.body = std::move(body);
        made.bullets = std::move(bullets);
        made.sections = std::move(sections);
        return made;
    };
    const struct {
        const char *name;
        GeneratedHint hint;
        bool visible;
    } cases[] = {
        {"title and body", hint("T", "B"), true},
        {"blank title with body", hint("  \n", "B"), false},
        {"title alone", hint("T", " \t", {" ", "\n"}), false},
        {"title and a bullet", hint("T", "", {" ", "cue"}), true},
        {"title and section content", hint("T", "", {}, QList<AnswerSection> {{"code", "Code", "x"}}), true},
        {"section with a title only", hint("T", "", {}, QList<AnswerSection> {{"code", "Code", "  "}}), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.hint.hasVisibleContent(), c.visible) << c.name;
}

// The turn is one object: the decision sits under "interpretation" and the hint fields sit at the
// top level next to it. A missing key on either side, or a nested decision without its required
// keys, rejects the whole turn.
TEST(PersonalTurnTest, DecodesOneFlatObject)
{
    const char *flat = R"({"interpretation":{"action":"answer","question":"Tell me about a time you failed.",
        "reason":"complete","invalidates_previous":false},"should_show":true,"title":"Failure story",
        "bullets":["Own it"],"body":"Start with the context.","sources":[]})";
    const auto turn = PersonalTurn::fromJson(parsed(flat));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->interpretation.action, "answer");
    EXPECT_EQ(turn->hint.title, "Failure story");
    EXPECT_FALSE(turn->hint.sections);

    QJsonObject withoutDecision = parsed(flat);
    withoutDecision.remove("interpretation");
    EXPECT_FALSE(PersonalTurn::fromJson(withoutDecision));
    QJsonObject withoutBody = parsed(flat);
    withoutBody.remove("body");
    EXPECT_FALSE(PersonalTurn::fromJson(withoutBody));
    QJsonObject brokenDecision = parsed(flat);
    brokenDecision.insert("interpretation", parsed(R"({"action":"answer"})"));
    EXPECT_FALSE(PersonalTurn::fromJson(brokenDecision));
}

// A personal turn's hint is usable as it is only for answer or adapt decisions on a visible hint,
// with no web need, deep need, evidence need or search intent. Needs left absent or set to false
// or "none" pass. A knowledge question passes here but a coding question does not.
TEST(PersonalTurnTest, AnswerIsUsedDirectlyOnlyForSimplePersonalQuestions)
{
    Settings settings;
    settings.interviewType = "Behavioral interview";

    Interpretation answer;
    answer.action = "answer";
    answer.question = "Tell me about a time you failed.";
    answer.reason = "complete";
    answer.question_type = "behavioral";
    GeneratedHint shown;
    shown.should_show = true;
    shown.title = "Failure";
    shown.body = "Own it.";

    struct Case {
        const char *name;
        PersonalTurn turn;
        bool usable;
    };
    // Copies the accepted baseline and applies one change, so each case differs from a usable turn
    // in one field only.
    auto with = [&](auto change) {
        PersonalTurn turn {answer, shown};
        change(turn);
        return turn;
    };
    // The first case is the baseline itself and must be usable; each later case names the single
    // change that decides its result.
    const Case cases[] = {
        {"behavioral answer, needs absent", {answer, shown}, true},
        {"adapt", with([](PersonalTurn &t) { t.interpretation.action = "adapt"; }), true},
        {"needs stated as none", with([](PersonalTurn &t) {
             t.interpretation.needs_deep = false;
             t.interpretation.needs_web = false;
             t.interpretation.deep_need = "none";
             t.interpretation.external_evidence_need = "none";
         }),
            true},
        {"simple knowledge question", with([](PersonalTurn &t) {
             t.interpretation.question = "What is a hash map?";
             t.interpretation.question_type = "knowledge";
         }),
            true},
        {"review", with([](PersonalTurn &t) { t.interpretation.action = "review"; }), false},
        {"not shown", with([](PersonalTurn &t) { t.hint.should_show = false; }), false},
        {"title without content", with([](PersonalTurn &t) { t.hint.body = " "; }), false},
        {"needs web", with([](PersonalTurn &t) { t.interpretation.needs_web = true; }), false},
        {"needs deep", with([](PersonalTurn &t) { t.interpretation.needs_deep = true; }), false},
        {"deep need", with([](PersonalTurn &t) { t.interpretation.deep_need = "substantive_tradeoff"; }), false},
        {"evidence need", with([](PersonalTurn &t) { t.interpretation.external_evidence_need = "current_fact"; }),
            false},
        {"search intent", with([](PersonalTurn &t) {
             t.interpretation.public_search_intent = PublicSearchIntent {{"rag"}, "architecture", {}};
         }),
            false},
        {"coding question", with([](PersonalTurn &t) {
             t.interpretation.question = "Reverse a linked list.";
             t.interpretation.question_type = "coding";
         }),
            false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.turn.canUseHint(settings), c.usable) << c.name;
}

// Only wait and ignore can be revived into a review. The request is the newest interviewer speech;
// screen and AI events are skipped, and a newer candidate turn stops the review. From speech such
// as "Okay, thanks. Why do you want to work here?" the question part after the acknowledgment
// becomes the review's question. Without a question cue, wait takes the whole text and ignore
// gives nothing. Speech or a question already recorded as displayed is not revived.
TEST(InterpretationTest, ReviewingCurrentSpeechRevivesAnUnansweredInterviewerRequest)
{
    const QString ack = "Okay, thanks.";
    const QString asked = "Okay, thanks. Why do you want to work here?";
    const QString unfinishedWithoutCue = "So our team mostly builds payment systems";
    // nothingAnswered records nothing. answeredSpeech records a hint shown for this exact speech,
    // and answeredQuestion records the question itself with no speech.
    QuickPromptPolicy nothingAnswered;
    QuickPromptPolicy answeredSpeech;
    answeredSpeech.recordDisplayed("Motivation for joining", asked);
    QuickPromptPolicy answeredQuestion;
    answeredQuestion.recordDisplayed("Why do you want to work here?", std::nullopt);

    struct Case {
        const char *name;
        QString action;
        QList<ContextEvent> events;
        const QuickPromptPolicy *answered;
        std::optional<QString> question; // of the review; none when nothing is returned
    };
    const Case cases[] = {
        {"answer stays", "answer", {interviewer("i1", asked, 1)}, &nothingAnswered, std::nullopt},
        {"adapt stays", "adapt", {interviewer("i1", asked, 1)}, &nothingAnswered, std::nullopt},
        {"review stays", "review", {interviewer("i1", asked, 1)}, &nothingAnswered, std::nullopt},
        {"wait over a request", "wait", {interviewer("i1", asked, 1)}, &nothingAnswered,
            QString("Why do you want to work here?")},
        {"ignore over a request, screen and AI skipped", "ignore",
            {interviewer("i1", asked, 1), screen("s1", "Editor", 2),
                test::event("ai:1", ContextEvent::Kind::ai, "advice", 3)},
            &nothingAnswered, QString("Why do you want to work here?")},
        {"newest speech is the candidate's", "wait", {interviewer("i1", asked, 1), candidate("c1", "Sure, well", 2)},
            &nothingAnswered, std::nullopt},
        {"no speech at all", "wait", {screen("s1", "Editor", 2)}, &nothingAnswered, std::nullopt},
        {"ignore without a question cue", "ignore", {interviewer("i1", unfinishedWithoutCue, 1)}, &nothingAnswered,
            std::nullopt},
        {"wait without a question cue takes the whole text", "wait", {interviewer("i1", unfinishedWithoutCue, 1)},
            &nothingAnswered, unfinishedWithoutCue},
        {"acknowledgment only, wait", "wait", {interviewer("i1", ack, 1)}, &nothingAnswered, ack},
        {"speech already answered", "wait", {interviewer("i1", asked, 1)}, &answeredSpeech, std::nullopt},
        {"question already answered", "ignore", {interviewer("i1", asked, 1)}, &answeredQuestion, std::nullopt},
    };
    // The decision carries coding and correctness_check, so the checks below show that a review
    // clears question_type and sets deep_need to "none" rather than copying them.
    for (const auto &c : cases) {
        Interpretation decision;
        decision.action = c.action;
        decision.question = "Earlier question";
        decision.reason = "r";
        decision.invalidates_previous = true;
        decision.question_type = "coding";
        decision.deep_need = "correctness_check";
        const auto review = decision.reviewingCurrentSpeech(snapshotOf(c.events), *c.answered);
        // ASSERT_EQ ends the test on a mismatch in presence, so *c.question below is reached only
        // when a review was expected.
        ASSERT_EQ(review.has_value(), c.question.has_value()) << c.name;
        if (!review)
            continue;
        EXPECT_EQ(review->question, *c.question) << c.name;
        EXPECT_EQ(review->action, "review");
        EXPECT_TRUE(review->invalidates_previous);
        EXPECT_EQ(review->question_relation, QString("new"));
        EXPECT_EQ(review->needs_deep, false);
        EXPECT_EQ(review->needs_web, false);
        EXPECT_FALSE(review->public_search_intent);
        EXPECT_FALSE(review->question_type);
        EXPECT_EQ(review->answer_stage, QString("initial"));
        EXPECT_EQ(review->deep_need, QString("none"));
        EXPECT_EQ(review->external_evidence_need, QString("none"));
        // Only the start of the reason is fixed; the rest may carry the request text.
        EXPECT_TRUE(review->reason.startsWith("Reassess the latest interviewer request quoted in Request"));
    }
}

} // namespace prompting_values_test
