/*
 * Checks the choices a HintSnapshot makes about a screen-free personal turn, and how
 * ModelClient::compose turns one snapshot into a ContextEnvelope for each workload. Each case is
 * built with the PromptingFixtures helpers, then changed in a single field, so every row tests one
 * condition. The helpers ids and find read the composed sections back by id. The assertions cover
 * whether screen evidence is kept, where the tracked-question section goes, how the newest
 * interviewer turn is moved last, and when personal knowledge material is quoted.
 */
#include "app/prompting/HintSnapshot.h"
#include "app/prompting/ModelClient.h"
#include "core/foundation/Uuid.h"

#include "PromptingFixtures.h"

#include <gtest/gtest.h>

using namespace brivane;
using test::candidate;
using test::interviewer;
using test::screen;
using test::snapshotOf;

namespace hint_snapshot_test {

// A behavioral question used by most cases; it is long enough to pass the question-key length
// check that the short-key row undercuts.
const QString failureQuestion = QStringLiteral("Tell me about a time you failed at work.");

// Collects section ids in envelope order, so order assertions see the arrangement after compose
// has moved sections.
QStringList ids(const ContextEnvelope &envelope)
{
    QStringList out;
    for (const ContextSection &section : envelope.sections())
        out.append(section.id);
    return out;
}

// Returns a pointer into the envelope's own storage, valid only while that envelope lives; callers
// either test it inside the same full expression or keep the envelope in a local first.
const ContextSection *find(const ContextEnvelope &envelope, const QString &id)
{
    for (const ContextSection &section : envelope.sections()) {
        if (section.id == id)
            return &section;
    }
    // A null result means no section carries that id, which is how tests assert that evidence was
    // left out.
    return nullptr;
}

// A behavioral question the interviewer asks now, with a policy and the question tracked.
HintSnapshot personalAnswerSnapshot(const QString &question, const QString &spoken)
{
    // Capture is switched on here, so any screen omission must come from the personal-answer rule
    // and not from capture being off; timestamp 10 leaves room for later cases to append newer
    // turns at 20 and 21.
    HintSnapshot snapshot = snapshotOf({interviewer("i1", spoken, 10)}, "Behavioral interview", true);
    // The policy supplies the question type that omitsScreenForPersonalAnswer inspects; the cases
    // below swap or reset it.
    snapshot.policy = QuestionPolicy::make(QuestionType::behavioral, "ic", "none", "none");
    snapshot.currentQuestion = question;
    return snapshot;
}

// Expects the personal turn only for behavioral, recruiter-screen or mixed sessions with capture
// off, no manual screen reading, and a real interviewer question; coding sessions, candidate-only
// speech and a bare acknowledgment all reject it.
TEST(HintSnapshotTest, PersonalTurnIsForScreenFreePersonalConversations)
{
    const QList<ContextEvent> asked {interviewer("i1", failureQuestion, 1)};
    struct Case {
        const char *name;
        HintSnapshot snapshot;
        bool uses;
    };
    // Only includesManualScreen changes here, so the row shows that a manual screen reading by
    // itself disables the personal turn.
    auto manual = snapshotOf(asked);
    manual.includesManualScreen = true;
    const Case cases[] = {
        {"behavioral, capture off", snapshotOf(asked, "Behavioral interview"), true},
        {"recruiter screen", snapshotOf(asked, "Recruiter screen"), true},
        {"mixed, capture off", snapshotOf(asked, "Mixed interview"), true},
        {"behavioral with a manual screen reading", manual, false},
        {"behavioral with capture on", snapshotOf(asked, "Behavioral interview", true), false},
        {"coding, capture off", snapshotOf(asked, "Coding interview"), false},
        {"coding, capture on", snapshotOf(asked, "Coding interview", true), false},
        {"only candidate speech", snapshotOf({candidate("c1", failureQuestion, 1)}), false},
        {"only an acknowledgment", snapshotOf({interviewer("i1", "Okay.", 1)}), false},
    };
    // Streaming the case name makes a failing row identify itself in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(c.snapshot.usesPersonalTurn(), c.uses) << c.name;
}

// Every row starts from a baseline that omits the screen, then breaks or keeps one condition:
// policy type, trigger, tracked question, where the question was spoken, its key length, and
// visual words in the speech.
TEST(HintSnapshotTest, ScreenIsLeftOutOnlyForAPersonalQuestionAskedNowAboutNothingVisual)
{
    struct Case {
        const char *name;
        HintSnapshot snapshot;
        bool omits;
    };
    // Builds the all-conditions-met snapshot and applies one mutation; the unchanged baseline is
    // expected to omit the screen.
    auto with = [](auto change) {
        // The acknowledgment before the question shows that the question need not open the
        // interviewer turn to count as asked now.
        HintSnapshot snapshot = personalAnswerSnapshot(failureQuestion, "Great. " + failureQuestion);
        change(snapshot);
        return snapshot;
    };
    const Case cases[] = {
        {"behavioral question asked now", with([](HintSnapshot &) {}), true},
        {"motivation", with([](HintSnapshot &s) { s.policy->type = QuestionType::motivation; }), true},
        {"knowledge", with([](HintSnapshot &s) { s.policy->type = QuestionType::knowledge; }), true},
        {"no policy", with([](HintSnapshot &s) { s.policy.reset(); }), false},
        {"coding", with([](HintSnapshot &s) { s.policy->type = QuestionType::coding; }), false},
        {"user asked for a prompt", with([](HintSnapshot &s) { s.trigger = "User requested a prompt"; }), false},
        {"no current question", with([](HintSnapshot &s) { s.currentQuestion.reset(); }), false},
        {"no interviewer speech",
            with([](HintSnapshot &s) { s.context = snapshotOf({candidate("c1", failureQuestion, 1)}).context; }),
            false},
        {"question key under 8 characters", with([](HintSnapshot &s) {
             // Even though the spoken text matches, the tracked question's key is under 8
             // characters, so the omission is refused.
             s.currentQuestion = "Why?!";
             s.context = snapshotOf({interviewer("i1", "Why?", 1)}).context;
         }),
            false},
        {"asked earlier, not in the newest interviewer turn", with([](HintSnapshot &s) {
             // i2 becomes the newest interviewer turn and c1 follows it, so the tracked question
             // survives only in the older i1.
             s.context.upsert(interviewer("i2", "Let's move on to your projects.", 20));
             s.context.upsert(candidate("c1", "Sure.", 21));
         }),
            false},
        {"mentions a diagram", with([](HintSnapshot &s) {
             // A visual reference in the same turn keeps the screen.
             s.context = snapshotOf({interviewer("i1", failureQuestion + " Use the diagram if you like.", 1)}).context;
         }),
            false},
        {"SCREEN in capitals", with([](HintSnapshot &s) {
             // The visual-word check ignores letter case.
             s.context = snapshotOf({interviewer("i1", failureQuestion + " SCREEN", 1)}).context;
         }),
            false},
        {"screenshots is another word", with([](HintSnapshot &s) {
             // Expected true: screen appearing only inside screenshots does not count, so the
             // check matches whole words.
             s.context = snapshotOf({interviewer("i1", failureQuestion + " No screenshots needed.", 1)}).context;
         }),
            true},
        {"attachment in Chinese", with([](HintSnapshot &s) {
             // A visual word in non-Latin script is also detected and keeps the screen.
             s.context = snapshotOf({interviewer("i1", failureQuestion + "请看附件", 1)}).context;
         }),
            false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.snapshot.omitsScreenForPersonalAnswer(), c.omits) << c.name;
}

// Screen evidence should reach every workload only while capture is on or a manual screen reading
// is included.
TEST(HintSnapshotTest, BuildKeepsScreenEvidenceOnlyWhileTheScreenIsInUse)
{
    const QList<ContextEvent> events {
        screen("s1", "def reverse(head): pass", 1),
        interviewer("i1", "Can you walk me through your approach to this problem?", 2),
    };
    const ContextWorkload workloads[]
        = {ContextWorkload::interpret, ContextWorkload::generate, ContextWorkload::insights};

    for (const ContextWorkload workload : workloads) {
        // Capture off and no manual reading: the s1 screen section is dropped for every workload.
        EXPECT_FALSE(find(ModelClient::compose(snapshotOf(events, "Coding interview", false), workload), "s1"))
            << rawValue(workload).toStdString();
        EXPECT_TRUE(find(ModelClient::compose(snapshotOf(events, "Coding interview", true), workload), "s1"))
            << rawValue(workload).toStdString();
        // A manual reading with capture off is enough to keep the screen section.
        auto manual = snapshotOf(events, "Coding interview", false);
        manual.includesManualScreen = true;
        EXPECT_TRUE(find(ModelClient::compose(manual, workload), "s1")) << rawValue(workload).toStdString();
    }

    // A personal answer drops the screen for generation only.
    HintSnapshot personal = personalAnswerSnapshot(failureQuestion, failureQuestion);
    // The screen event shares timestamp 1 with nothing newer than i1 at 10, so it stays older than
    // the question turn.
    personal.context.upsert(screen("s1", "Inbox (3)", 1));
    // Precondition: without it, the two assertions below would not be testing the personal-answer
    // path.
    ASSERT_TRUE(personal.omitsScreenForPersonalAnswer());
    EXPECT_FALSE(find(ModelClient::compose(personal, ContextWorkload::generate), "s1"));
    EXPECT_TRUE(find(ModelClient::compose(personal, ContextWorkload::interpret), "s1"));
}

// Interpret and generate move the newest interviewer turn to the end behind the tracked question;
// insights keep building order.
TEST(HintSnapshotTest, BuildAppendsTheTrackedQuestionAndMovesTheLatestInterviewerTurnLast)
{
    HintSnapshot snapshot = snapshotOf({
        interviewer("i1", "Tell me about a project you led.", 1),
        candidate("c1", "I led the billing migration.", 2),
        interviewer("i2", "Okay. And what would you change about it now?", 3),
    });
    // The tracked question is an older turn, answered, while i2 is a newer request after an
    // acknowledgment.
    snapshot.currentQuestion = "Tell me about a project you led.";
    snapshot.currentQuestionAnswered = true;

    for (const ContextWorkload workload : {ContextWorkload::interpret, ContextWorkload::generate}) {
        const ContextEnvelope envelope = ModelClient::compose(snapshot, workload);
        const QStringList order = ids(envelope);
        // At least three sections guarantee the second-to-last index used below is valid.
        ASSERT_GE(order.size(), 3);
        EXPECT_EQ(order.last(), "i2");
        EXPECT_EQ(order.at(order.size() - 2), "tracked-question");
        // The moved turn appears once: it is relocated, not duplicated.
        EXPECT_EQ(order.count("i2"), 1);
        // The moved section gains a header before its original text, top priority 1000, protection
        // from trimming, and no knowledge id.
        const ContextSection &latest = envelope.sections().last();
        EXPECT_TRUE(latest.text.startsWith(
            "LATEST INTERVIEWER TURN — classify the entire source, including requests after acknowledgments. Earlier "
            "question tracking must not replace this turn.\n"));
        EXPECT_TRUE(latest.text.endsWith("Okay. And what would you change about it now?"));
        EXPECT_EQ(latest.priority, 1000);
        EXPECT_TRUE(latest.isProtected);
        EXPECT_FALSE(latest.knowledgeID);

        const ContextSection *tracked = find(envelope, "tracked-question");
        ASSERT_TRUE(tracked);
        // The answered flag renders as yes inside the tracked section's fixed wording.
        EXPECT_EQ(tracked->text,
            "Historical question tracking (not a selection of the current question): Tell me about a project you "
            "led.\nAnswer actually displayed for this question: yes. Newer interviewer requests take precedence. "
            "Identification alone is not delivery.");
        EXPECT_EQ(tracked->priority, 1000);
        EXPECT_TRUE(tracked->isProtected);
    }

    // Insights keep the building order.
    const QStringList insights = ids(ModelClient::compose(snapshot, ContextWorkload::insights));
    EXPECT_EQ(insights.last(), "tracked-question");
    EXPECT_LT(insights.indexOf("i1"), insights.indexOf("i2"));
    EXPECT_LT(insights.indexOf("i2"), insights.indexOf("tracked-question"));

    // The newest speech is the candidate's: nothing moves; an empty question adds no section.
    snapshot.context.upsert(candidate("c2", "I would split the service earlier.", 4));
    snapshot.currentQuestion = QString();
    const ContextEnvelope unchanged = ModelClient::compose(snapshot, ContextWorkload::interpret);
    EXPECT_FALSE(find(unchanged, "tracked-question"));
    const QStringList order = ids(unchanged);
    EXPECT_LT(order.indexOf("i2"), order.indexOf("c2"));
    // Without the move, i2 keeps its plain text with no header.
    EXPECT_FALSE(find(unchanged, "i2")->text.startsWith("LATEST"));
}

// Personal knowledge is quoted for generate and insights but never for interpret.
TEST(HintSnapshotTest, BuildAddsPersonalMaterialOnlyForAnswers)
{
    KnowledgeItem story = KnowledgeItem::make("Billing outage",
        "I failed to test the billing migration at work and "
        "we lost a day of invoices; I added canary checks.",
        true);
    HintSnapshot snapshot = snapshotOf({interviewer("i1", failureQuestion, 1)});
    snapshot.knowledge = {story};
    snapshot.currentQuestion = failureQuestion;

    // A section quotes the story when its knowledgeID equals the story's upper-case UUID string.
    auto quotesStory = [&](const ContextEnvelope &envelope) {
        for (const ContextSection &section : envelope.sections()) {
            if (section.knowledgeID == uuidUpper(story.id))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(quotesStory(ModelClient::compose(snapshot, ContextWorkload::generate)));
    EXPECT_TRUE(quotesStory(ModelClient::compose(snapshot, ContextWorkload::insights)));
    EXPECT_FALSE(quotesStory(ModelClient::compose(snapshot, ContextWorkload::interpret)));

    // A retrieval already made for the run is used as it is.
    snapshot.personal = PersonalRetrieval {{}, {}, "none"};
    // The empty retrieval wins even though snapshot.knowledge still holds the story.
    EXPECT_FALSE(quotesStory(ModelClient::compose(snapshot, ContextWorkload::generate)));
}

} // namespace hint_snapshot_test
