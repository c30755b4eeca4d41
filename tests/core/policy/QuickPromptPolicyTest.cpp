/*
 * Checks QuickPromptPolicy: when a question version needs a new answer, how question and
 * spoken-request keys are normalized, how transcript and screen text fold into an input
 * fingerprint, and when a new answer counts as a duplicate of one already shown. Each test builds
 * its own policy or calls the static helpers directly, so no state carries between tests. The
 * table tests stream the row's name or inputs on failure, so a broken row can be found.
 */
#include "core/policy/QuickPromptPolicy.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace quick_prompt_policy_test {

// Builds a shown entry in which only the title, body and bullets vary; the action is fixed at
// "answer" and the remaining make arguments are passed as empty, nullopt or zero.
PromptEntry shown(const char *title, const char *body, QStringList bullets = {})
{
    return PromptEntry::make(QString::fromUtf8(title), QStringLiteral("answer"), QString::fromUtf8(body),
        std::move(bullets), {}, std::nullopt, std::nullopt, 0);
}

// Long enough for the near-duplicate rule to apply. Compare the "Use a heap" entry below, which
// matches only when the whole text is the same.
const char *const longAnswer
    = "A B-tree keeps sorted keys in wide nodes so lookups touch few disk pages and stay balanced during inserts "
      "and deletes";

// Each row starts from a fresh policy that has already generated and displayed the question once,
// then asks again with the row's relation, action and flags. An adapt action, an invalidation or a
// manual request each forces a new answer. A plain repeat of the same words does not.
TEST(QuickPromptPolicy, GeneratesOncePerQuestionVersion)
{
    const QString question = QStringLiteral("What is a B-tree?");
    struct Case {
        const char16_t *relation;
        const char16_t *action;
        bool invalidates;
        bool manual;
        bool expected;
    };
    const Case cases[] = {
        {u"same", u"answer", false, false, false},
        {u"same", u"adapt", false, false, true},
        {u"same", u"answer", true, false, true},
        {u"same", u"answer", false, true, true},
        // The follow-up repeats the answered words: same version.
        {u"follow_up", u"answer", false, false, false},
    };
    for (const Case &c : cases) {
        QuickPromptPolicy policy;
        // The first request for a new question must allow generation, or the rows test nothing;
        // ASSERT stops the row instead of going on.
        ASSERT_TRUE(policy.shouldGenerate(question, u"new", u"answer", false, false));
        // Marks the current question version as answered. nullopt means no spoken request came
        // with it.
        policy.recordDisplayed(question, std::nullopt);
        // The stored key is lowercased, the hyphen becomes a word break and the question mark is
        // dropped, so "What is a B-tree?" is found as "what is a b tree".
        EXPECT_TRUE(policy.hasDisplayed(QStringLiteral("what is a b tree")));
        // The table stores char16_t literals, so they are converted through QString before being
        // printed on failure.
        EXPECT_EQ(policy.shouldGenerate(question, c.relation, c.action, c.invalidates, c.manual), c.expected)
            << QString::fromUtf16(c.relation).toStdString() << " " << QString::fromUtf16(c.action).toStdString();
    }

    // A follow-up in new words raises the revision, so it is not yet answered.
    QuickPromptPolicy policy;
    policy.shouldGenerate(question, u"new", u"answer", false, false);
    policy.recordDisplayed(question, std::nullopt);
    // The id is captured to show that the follow-up keeps the same question identity.
    const QUuid id = policy.tracker().id();
    EXPECT_TRUE(
        policy.shouldGenerate(QStringLiteral("And how are nodes split?"), u"follow_up", u"answer", false, false));
    // Same id with revision 0 raised to 1: the follow-up continues the question rather than
    // starting a new one.
    EXPECT_EQ(policy.tracker().id(), id);
    EXPECT_EQ(policy.tracker().revision(), 1);
    // Keys take the form upper-case id, colon, revision. Only ":0" is present because revision 1
    // was generated but never recorded as displayed.
    EXPECT_EQ(policy.answeredVersions(), QSet<QString> {uuidUpper(id) + QStringLiteral(":0")});
    // A new question that was answered before (under another id) stays answered.
    EXPECT_FALSE(policy.shouldGenerate(QStringLiteral("What is a B tree!"), u"new", u"answer", false, false));
}

// The apostrophe becomes a word break rather than vanishing, so "What's" keys as "what s" and the
// run-together "whats" is a different question.
TEST(QuickPromptPolicy, QuestionKeyIgnoresPunctuationAndCase)
{
    QuickPromptPolicy policy;
    policy.recordDisplayed(QStringLiteral("What's a B tree"), std::nullopt);
    EXPECT_TRUE(policy.hasDisplayed(QStringLiteral("what s a b tree?")));
    EXPECT_FALSE(policy.hasDisplayed(QStringLiteral("whats a b tree")));
}

// recordDisplayed also takes the speech that prompted the answer. Only the question sentence of
// that speech is kept ("Okay." is dropped), and speech with no question, such as "just chatting",
// stores nothing. A lookup finds the stored request inside longer speech, whatever the case or
// trailing punctuation.
TEST(QuickPromptPolicy, SpokenRequestsAnswered)
{
    QuickPromptPolicy policy;
    EXPECT_FALSE(policy.hasDisplayedSpeechRequest(QStringLiteral("How would you shard it?")));
    policy.recordDisplayed(QStringLiteral("How to shard"), QStringLiteral("Okay. How would you shard it?"));
    policy.recordDisplayed(QStringLiteral("No question"), QStringLiteral("just chatting"));
    EXPECT_EQ(policy.answeredSpeechRequests(), QSet<QString> {QStringLiteral("how would you shard it")});
    EXPECT_TRUE(policy.hasDisplayedSpeechRequest(QStringLiteral("So. How WOULD you shard it")));
    EXPECT_FALSE(policy.hasDisplayedSpeechRequest(QStringLiteral("just chatting")));
    // The title passed with the speech is still recorded as a displayed question.
    EXPECT_TRUE(policy.hasDisplayed(QStringLiteral("how to shard!")));
}

// Each of the last five segments becomes [id, speaker label, partial or final, text], followed by
// an entry for the screen text. Text is trimmed and lowercased, and its inner white space,
// newlines included, collapses to one space.
TEST(QuickPromptPolicy, InputFingerprint)
{
    QList<Transcript> transcripts {
        {QStringLiteral("a"), Speaker::interviewer, QStringLiteral("  What IS\na tree "), false, 1}};
    EXPECT_EQ(QuickPromptPolicy::inputFingerprint(transcripts, QString()),
        QStringLiteral(R"([["a","Interviewer","partial","what is a tree"],[""]])"));

    // Screen text is folded the same way, so case and runs of spaces leave the fingerprint
    // unchanged but a different identifier does not.
    const QString before = QuickPromptPolicy::inputFingerprint(transcripts, QStringLiteral("def f():  pass"));
    EXPECT_EQ(QuickPromptPolicy::inputFingerprint(transcripts, QStringLiteral("DEF f(): pass ")), before);
    EXPECT_NE(QuickPromptPolicy::inputFingerprint(transcripts, QStringLiteral("def g(): pass")), before);
    // Turning a segment from partial to final changes the fingerprint, so finalizing a transcript
    // counts as new input.
    QList<Transcript> final = transcripts;
    final[0].isFinal = true;
    EXPECT_NE(QuickPromptPolicy::inputFingerprint(final, QStringLiteral("def f(): pass")), before);

    // Only the last five segments count.
    QList<Transcript> many;
    // Seven candidate segments with ids 0 to 6. The window covers 2 to 6, so the edit to segment 1
    // is invisible, and the result starts with segment 2 under the label "You".
    for (int i = 0; i < 7; ++i)
        many.append({QString::number(i), Speaker::candidate, QStringLiteral("words"), true, double(i)});
    QList<Transcript> changedOld = many;
    changedOld[1].text = QStringLiteral("other words");
    EXPECT_EQ(QuickPromptPolicy::inputFingerprint(changedOld, QString()),
        QuickPromptPolicy::inputFingerprint(many, QString()));
    EXPECT_TRUE(
        QuickPromptPolicy::inputFingerprint(many, QString()).startsWith(QStringLiteral(R"([["2","You","final")")));
}

// isDuplicate compares a new answer with the entries already shown. An exact match after case and
// white-space folding stays a duplicate even when the input changed materially. A near match
// differs by about one word, needs the same question key and no material change, and is blocked by
// an added negation, number, CJK numeral or inline code. A manual request is never a duplicate.
TEST(QuickPromptPolicy, Duplicates)
{
    const QString title = QStringLiteral("What is a B-tree?");
    const QString body = QString::fromUtf8(longAnswer);
    // The unrelated entry comes first, so the match has to be found past index 0.
    const QList<PromptEntry> previous {shown("Unrelated", "Something else"), shown("What is a B-tree?", longAnswer)};
    struct Case {
        const char *name;
        QString title;
        QString body;
        QStringList bullets;
        bool materialChange;
        bool manual;
        bool expected;
    };
    const Case cases[] = {
        {"identical", title, body, {}, false, false, true},
        {"manual", title, body, {}, false, true, false},
        {"white space and case only, material change", QStringLiteral("what is a  b-tree?"), body.toUpper(), {}, true,
            false, true},
        {"near, one word more", QStringLiteral("what is a B tree"), body + QStringLiteral(" quickly"), {}, false, false,
            true},
        {"near, but the input changed", title, body + QStringLiteral(" quickly"), {}, true, false, false},
        {"near, other question", QStringLiteral("Why B-trees?"), body + QStringLiteral(" quickly"), {}, false, false,
            false},
        {"bullets count as answer text", title, body, {QStringLiteral("fanout")}, false, false, true},
        {"a negation added", title, body + QStringLiteral(" not"), {}, false, false, false},
        {"a number added", title, body + QStringLiteral(" in 3 levels"), {}, false, false, false},
        {"a CJK numeral added", title, body + QStringLiteral(" 三"), {}, false, false, false},
        {"code", title, body + QStringLiteral(" `x`"), {}, false, false, false},
    };
    // The row name is streamed so a failing case is identified.
    for (const Case &c : cases)
        EXPECT_EQ(QuickPromptPolicy::isDuplicate(c.title, c.body, c.bullets, previous, c.materialChange, c.manual),
            c.expected)
            << c.name;

    // Different numbers are never near-duplicates, however much else they share.
    const QList<PromptEntry> replicas {shown(
        "Replication", "Use 3 replicas across zones so one zone outage keeps quorum and reads stay local and fast")};
    // Same words with 3 changed to 5: a changed number rules out a near match.
    EXPECT_FALSE(QuickPromptPolicy::isDuplicate(QStringLiteral("Replication"),
        QStringLiteral("Use 5 replicas across zones so one zone outage keeps quorum and reads stay local and fast"), {},
        replicas, false, false));
    // Same number with one word swapped ("fast" to "quick") is still a near duplicate.
    EXPECT_TRUE(QuickPromptPolicy::isDuplicate(QStringLiteral("Replication"),
        QStringLiteral("Use 3 replicas across zones so one zone outage keeps quorum and reads stay local and quick"),
        {}, replicas, false, false));

    // Short answers and code are duplicates only when the whole text is the same.
    const QList<PromptEntry> shortOne {shown("Q", "Use a heap")};
    // A short answer plus one word is not a duplicate. The near rule does not apply to text this
    // short.
    EXPECT_FALSE(QuickPromptPolicy::isDuplicate(
        QStringLiteral("Q"), QStringLiteral("Use a heap now"), {}, shortOne, false, false));
    // Case and double spaces are folded in both title and body, so this counts as the same text.
    EXPECT_TRUE(
        QuickPromptPolicy::isDuplicate(QStringLiteral("q"), QStringLiteral("use  a HEAP"), {}, shortOne, false, false));
    const QList<PromptEntry> code {shown("Q", "```\nint x = 1;\n```")};
    // White space inside a code block is folded too, so the extra space still matches exactly.
    EXPECT_TRUE(QuickPromptPolicy::isDuplicate(
        QStringLiteral("Q"), QStringLiteral("```\nint x  = 1;\n```"), {}, code, false, false));
}

} // namespace quick_prompt_policy_test
