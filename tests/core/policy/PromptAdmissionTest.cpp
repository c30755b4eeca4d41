/*
 * Exercises PromptAdmission, which takes timestamped transcript segments and screen text and
 * decides through admit whether a model request may go out now, giving an exact reason string and
 * an optional retryAfter in seconds, along with the SpokenRequest text normalisers it compares
 * speech with. Each test feeds receive or receiveScreen at chosen times, may report the router's
 * verdict through classified, then calls admit with a time and three flags and checks the decision
 * and the recorded maps. An allowed admit marks the material as submitted, so a later admit with
 * nothing new gets the no-new-content reason. The verdicts u"wait" and u"ignore" change how later
 * receipts and decisions count, so the order of receive, admit and classified calls matters.
 */
#include "core/policy/PromptAdmission.h"
#include "core/policy/SpokenRequest.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace prompt_admission_test {

// Segments are keyed in the admission's maps by speaker and id, as "Interviewer:q"; final defaults
// to false so tests opt into finished speech.
Transcript interviewer(const char *id, const char *text, bool final = false)
{
    return Transcript {QString::fromUtf8(id), Speaker::interviewer, QString::fromUtf8(text), final, 0};
}

// Candidate segments take the user's path: a 3 s settle time, accumulation until the excerpt is
// substantial, and comparison with the user's latest segment only.
Transcript candidate(const char *id, const char *text, bool final = false)
{
    return Transcript {QString::fromUtf8(id), Speaker::candidate, QString::fromUtf8(text), final, 0};
}

// Reasons are matched as exact strings, so rewording a reason in PromptAdmission breaks these
// checks.
const QString coalescing = QStringLiteral("Coalescing source updates before a model request");
const QString newQuestion = QStringLiteral("New question or screen evidence");
const QString nothingNew = QStringLiteral("No new source content");

// An admission whose interviewer segment "q" was sent with `text` at time 0.
PromptAdmission sent(const char *text)
{
    PromptAdmission admission;
    admission.receive(interviewer("q", text), 0);
    // With the second flag set, admit passes at time 0 even though the 1.1 s settle time has not
    // run; a failure here is recorded against the calling test.
    EXPECT_TRUE(admission.admit(0, true, false, false).allowed);
    // Returned by value, so each caller gets its own state to change.
    return admission;
}

// focus trims spaces and drops a lead-in up to the first request words, so "Okay. How..." starts
// at "How" and "My next question: what..." starts at "what". A lead-in joined on by "so" or "and",
// text with no request words, and an empty string all give nullopt.
TEST(SpokenRequest, FocusStartsAtTheFirstQuestionWords)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Okay. How would you shard it?", "How would you shard it?"},
        {"Okay, so how would you shard it?", nullptr},
        {"  Tell me about yourself  ", "Tell me about yourself"},
        {"My next question: what is a B tree?", "what is a B tree?"},
        {"Thanks! WHY did you pick Kafka", "WHY did you pick Kafka"},
        {"Thanks! And why did you pick Kafka", nullptr},
        {"give us an example of a failure", "give us an example of a failure"},
        {"好的。请介绍一下你自己", "请介绍一下你自己"},
        {"the whatever field", nullptr},
        {"", nullptr},
    };
    for (const auto &[text, expected] : cases) {
        const auto focus = SpokenRequest::focus(QString::fromUtf8(text));
        ASSERT_EQ(focus.has_value(), expected != nullptr) << text;
        if (expected) {
            EXPECT_EQ(*focus, QString::fromUtf8(expected)) << text;
        }
    }
    // key lowercases, drops the filler "Um." and punctuation, and rewrites "wanna" as "want to";
    // text holding no request has no key.
    EXPECT_EQ(SpokenRequest::key(QStringLiteral("Um. Do you wanna explain, briefly?")),
        QStringLiteral("do you want to explain briefly"));
    EXPECT_FALSE(SpokenRequest::key(QStringLiteral("so anyway")).has_value());
}

// True only when both texts carry the same request and their lead-ins differ. An added or reworded
// allowed lead-in matches, while texts differing only in case and punctuation, a different
// request, or a lead-in outside the allowed set give false.
TEST(SpokenRequest, SameRequestWithRevisedLeadIn)
{
    struct Case {
        const char *a;
        const char *b;
        bool expected;
    };
    const Case cases[] = {
        {"What is consistent hashing?", "So my next question, what is consistent hashing", true},
        {"okay now for our second question how do you scale it", "how do you scale it", true},
        {"never mind my next question what is raft", "what is raft?", true},
        {"What is consistent hashing?", "So my next question, what is a bloom filter", false},
        {"So my next question, what is raft", "so my next question what is raft", false},
        {"What is raft?", "Anyway, what is raft?", false}, // "anyway" is no allowed lead-in
        {"no question here", "So my next question, what is raft", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            SpokenRequest::sameRequestWithRevisedLeadIn(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " | " << c.b;
}

// speechKey lowercases, turns each run of punctuation or whitespace into one space and trims, so
// "What's" becomes "what s" and text of punctuation only gives an empty string. hasMaterialCue
// finds correction cues such as "Actually" or "不能"; a plain instruction has none.
TEST(PromptAdmission, SpeechKeyAndCues)
{
    EXPECT_EQ(PromptAdmission::speechKey(QStringLiteral("What's your, um... approach?")),
        QStringLiteral("what s your um approach"));
    EXPECT_EQ(PromptAdmission::speechKey(QStringLiteral(" 你好，\t世界！ ")), QStringLiteral("你好 世界"));
    EXPECT_EQ(PromptAdmission::speechKey(QStringLiteral("!!!")), QString());
    EXPECT_TRUE(PromptAdmission::hasMaterialCue(QStringLiteral("Actually, use a heap")));
    EXPECT_TRUE(PromptAdmission::hasMaterialCue(QStringLiteral("我们不能用锁")));
    EXPECT_FALSE(PromptAdmission::hasMaterialCue(QStringLiteral("use a heap")));
}

TEST(PromptAdmission, InterviewerSpeechWaitsForSettleOrHold)
{
    PromptAdmission admission;
    // receive returns true for new material and sets the pending time from which settling is
    // measured.
    EXPECT_TRUE(admission.receive(interviewer("q", "What is a hash map"), 10));
    EXPECT_EQ(admission.pendingAt(), 10.0);

    // Interviewer speech settles 1.1 s after its last change: 10 + 1.1 - 10.5 leaves the 0.6 s
    // retry.
    auto decision = admission.admit(10.5, false, false, false);
    EXPECT_FALSE(decision.allowed);
    ASSERT_TRUE(decision.retryAfter.has_value());
    EXPECT_NEAR(*decision.retryAfter, 0.6, 1e-9);
    EXPECT_EQ(decision.reason, coalescing);

    // A remaining wait of 0.01 s or less counts as none.
    decision = admission.admit(11.095, false, false, false);
    // 11.1 - 11.095 = 0.005 s, inside the tolerance, so the request passes and the pending time is
    // cleared.
    EXPECT_TRUE(decision.allowed);
    EXPECT_EQ(decision.reason, newQuestion);
    EXPECT_FALSE(decision.retryAfter.has_value());
    EXPECT_FALSE(admission.pendingAt().has_value());
    // submitted holds the speechKey of what was sent, under the speaker-and-id key.
    EXPECT_EQ(admission.submitted().value(QStringLiteral("Interviewer:q")), QStringLiteral("what is a hash map"));
    // With no new material, a later admit is refused however much time has passed.
    EXPECT_EQ(admission.admit(20, false, false, false).reason, nothingNew);

    // Speech that keeps changing goes out after the hold: 4 s, or 8 s in a personal conversation.
    for (bool personal : {false, true}) {
        PromptAdmission talking;
        // The changes at 3 and 4 keep pushing the settle time out; at 4.5 the 4 s hold from the
        // first pending change at 0 has run, so only the personal 8 s hold still refuses.
        talking.receive(interviewer("a", "one"), 0);
        talking.receive(interviewer("a", "one two"), 3);
        talking.receive(interviewer("a", "one two three"), 4);
        decision = talking.admit(4.5, false, personal, false);
        EXPECT_EQ(decision.allowed, !personal);
        if (personal) {
            EXPECT_NEAR(decision.retryAfter.value(), 0.6, 1e-9); // the settle time ends first
        }
    }
}

TEST(PromptAdmission, RepeatedSegmentsAreNotNewMaterial)
{
    PromptAdmission admission;
    EXPECT_TRUE(admission.receive(interviewer("a", "What is a B-tree"), 1));
    // Same speechKey for the same segment is no change: receive returns false and changedAt keeps
    // the first time, 1.
    EXPECT_FALSE(admission.receive(interviewer("a", "what is a b tree?"), 2));
    EXPECT_EQ(admission.changedAt(), 1.0);

    // Allowed at 5 because the 1.1 s settle after the change at 1 has run.
    ASSERT_TRUE(admission.admit(5, false, false, false).allowed);
    // The same words under a new segment id right after they were sent.
    EXPECT_FALSE(admission.receive(interviewer("b", "What is a B-tree?"), 6));
    EXPECT_FALSE(admission.speech().contains(QStringLiteral("Interviewer:b")));
    // ...but while the router waits for the question to finish they count.
    admission.classified(u"wait");
    EXPECT_TRUE(admission.receive(interviewer("b", "What is a B-tree?"), 7));
    // A user segment is compared with the user's latest segment only.
    EXPECT_TRUE(admission.receive(candidate("c", "What is a B-tree?"), 7));
}

TEST(PromptAdmission, RevisedLeadInCountsAsAlreadySent)
{
    // Sent as "what is a b tree" at 0.
    PromptAdmission admission = sent("what is a b tree");
    const Transcript revised = interviewer("q", "So my next question, what is a B tree?");
    // The allowed lead-in "So my next question," keeps the same request, so the in-flight request
    // stays valid and receive reports nothing new, yet submitted takes the revised key so later
    // comparisons start from it.
    EXPECT_FALSE(admission.invalidatesInFlight(revised));
    EXPECT_FALSE(admission.receive(revised, 2));
    EXPECT_EQ(admission.submitted().value(QStringLiteral("Interviewer:q")),
        QStringLiteral("so my next question what is a b tree"));
    // changedAt stays at the send time because the revision is not counted as a change.
    EXPECT_EQ(admission.changedAt(), 0.0);
    EXPECT_EQ(admission.admit(10, false, false, false).reason, nothingNew);
}

TEST(PromptAdmission, TurningFinalMattersOnlyWhileWaiting)
{
    PromptAdmission admission = sent("what about the cache");
    // Already sent and unchanged: the final flag is stored on the segment but is no new material.
    EXPECT_FALSE(admission.receive(interviewer("q", "What about the cache", true), 1));
    EXPECT_TRUE(admission.speech().value(QStringLiteral("Interviewer:q")).final);

    PromptAdmission waiting = sent("what about the cache");
    waiting.classified(u"wait");
    // After a wait verdict, turning final does count, and the next admit sends the segment as a
    // new question.
    EXPECT_TRUE(waiting.receive(interviewer("q", "What about the cache", true), 1));
    const auto decision = waiting.admit(5, false, false, false);
    EXPECT_TRUE(decision.allowed);
    EXPECT_EQ(decision.reason, newQuestion);
}

TEST(PromptAdmission, UserSpeechAccumulatesUntilSubstantial)
{
    // Eleven words with no cue never become substantial, even 30 s later.
    const QString accumulating = QStringLiteral("Accumulating the user's answer; no substantial new excerpt yet");
    PromptAdmission plain;
    plain.receive(candidate("u", "I would start by sorting the list and then scan it"), 0);
    EXPECT_EQ(plain.admit(30, false, false, false).reason, accumulating);

    PromptAdmission cue;
    // A material cue makes a short user excerpt substantial once it settles.
    cue.receive(candidate("u", "Actually use heaps"), 0);
    auto decision = cue.admit(2, false, false, false);
    EXPECT_FALSE(decision.allowed);
    EXPECT_NEAR(decision.retryAfter.value(), 1.0, 1e-9); // the user's settle time is 3 s
    decision = cue.admit(3, false, false, false);
    EXPECT_TRUE(decision.allowed);
    EXPECT_EQ(decision.reason, QStringLiteral("Substantial new answer excerpt"));
    // Both the user-specific and the overall request times take the admit time.
    EXPECT_EQ(cue.lastCandidateRequest(), 3.0);
    EXPECT_EQ(cue.lastRequest(), 3.0);

    // 24 words without a cue are enough, after a 12 s cooldown from the last such request.
    cue.receive(candidate("v",
                    "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                    "fifteen sixteen seventeen eighteen nineteen twenty twentyone twentytwo twentythree "
                    "twentyfour"),
        4);
    // The cooldown runs from the user request at 3, so 3 + 12 - 8 = 7; the 3 s settle from the
    // change at 4 ends earlier, at 7.
    decision = cue.admit(8, false, false, false);
    EXPECT_FALSE(decision.allowed);
    EXPECT_NEAR(decision.retryAfter.value(), 7.0, 1e-9);
}

TEST(PromptAdmission, ScreenChangesAndTheIgnoredCooldown)
{
    PromptAdmission admission;
    // receiveScreen returns true only for changed text; identical text is no change even when the
    // third argument is true.
    EXPECT_TRUE(admission.receiveScreen(QStringLiteral("def f(): pass"), 1, false));
    EXPECT_FALSE(admission.receiveScreen(QStringLiteral("def f(): pass"), 2, true));
    // The new screen goes out at 3, which becomes the last request time.
    EXPECT_TRUE(admission.admit(3, false, false, false).allowed);

    for (bool visual : {false, true}) {
        // A copy, so each pass starts from the state admitted at 3.
        PromptAdmission ignored = admission;
        ignored.classified(u"ignore");
        ignored.receiveScreen(QStringLiteral("def g(): pass"), 4, visual);
        // After an ignore verdict a non-visual change at 6 still has 3 + 15 - 6 = 12 s to wait,
        // while a change passed as visual goes at once.
        const auto decision = ignored.admit(6, false, false, false);
        EXPECT_EQ(decision.allowed, visual);
        if (!visual) {
            EXPECT_NEAR(decision.retryAfter.value(), 12.0, 1e-9); // until 15 s after the last request
        }
    }

    // An emptied screen is no change worth a request.
    PromptAdmission emptied = admission;
    emptied.receiveScreen(QString(), 4, false);
    EXPECT_EQ(emptied.admit(10, false, false, false).reason, nothingNew);
    // forgetScreen clears both the current and the submitted screen text.
    emptied.forgetScreen();
    EXPECT_TRUE(emptied.screen().isEmpty());
    EXPECT_TRUE(emptied.submittedScreen().isEmpty());
}

TEST(PromptAdmission, ShortContinuationAndCompletenessReview)
{
    // Sent "tell me about" at 0; the wait verdict lets growth of the same segment count as new.
    PromptAdmission admission = sent("tell me about");
    admission.classified(u"wait");
    admission.receive(interviewer("q", "Tell me about the"), 1);
    // With the fourth flag set, a short continuation must be quiet for 3 s: change at 1, so 1 + 3
    // - 2 = 2.
    auto decision = admission.admit(2, false, false, true);
    EXPECT_FALSE(decision.allowed);
    EXPECT_EQ(decision.reason, QStringLiteral("Waiting for a short question continuation to settle"));
    EXPECT_NEAR(decision.retryAfter.value(), 2.0, 1e-9);

    // After a quiet spell the grown question goes out.
    decision = admission.admit(4, false, false, true);
    EXPECT_TRUE(decision.allowed);
    // Another wait verdict after the grown question went out at 4.
    admission.classified(u"wait");

    // Unchanged speech gets one completeness review once it has been stable for 3 s.
    decision = admission.admit(5, false, false, true);
    // At 5 the 2 s retry points to 7, 3 s after the request at 4.
    EXPECT_FALSE(decision.allowed);
    EXPECT_EQ(decision.reason, QStringLiteral("Waiting for stable speech before one completeness review"));
    EXPECT_NEAR(decision.retryAfter.value(), 2.0, 1e-9);
    EXPECT_EQ(admission.admit(7, false, false, false).reason, nothingNew); // only when allowed
    decision = admission.admit(7, false, false, true);
    // reviewsStableSpeech marks this request as the review rather than a send of new material.
    EXPECT_TRUE(decision.allowed);
    EXPECT_TRUE(decision.reviewsStableSpeech);
    EXPECT_EQ(decision.reason, QStringLiteral("One completeness review of unchanged interviewer speech"));
    // The one review is spent, so unchanged speech gets nothing more even much later.
    EXPECT_EQ(admission.admit(30, false, false, true).reason, nothingNew);
}

TEST(PromptAdmission, RetainedNonAnswerHoldsTheGrowingQuestion)
{
    PromptAdmission admission;
    admission.receive(interviewer("q", "Tell me about"), 0);
    // 1.1 is exactly the settle time after the change at 0, so the request passes.
    ASSERT_TRUE(admission.admit(1.1, false, false, false).allowed);
    // Snapshot of the state at submit time, which retainNonAnswer compares the current state
    // against.
    const PromptAdmission atSubmit = admission;

    admission.receive(interviewer("q", "Tell me about your last"), 2);
    admission.classified(u"ignore");
    // Only a non-answer verdict is retained; it then defers the interviewer segment that was sent.
    EXPECT_FALSE(admission.retainNonAnswer(u"answer", atSubmit));
    EXPECT_TRUE(admission.retainNonAnswer(u"ignore", atSubmit));
    EXPECT_EQ(admission.deferredInterviewer(), QStringLiteral("Interviewer:q"));

    // Still the same question growing: the deferral holds and the longer hold applies.
    admission.receive(interviewer("q", "Tell me about your last project"), 3);
    EXPECT_EQ(admission.deferredInterviewer(), QStringLiteral("Interviewer:q"));
    // The deferral keeps blocking while the segment grows; the retry is the 1.1 s settle after the
    // change at 3, so 3 + 1.1 - 3.5 = 0.6.
    const auto decision = admission.admit(3.5, false, false, false);
    EXPECT_FALSE(decision.allowed);
    EXPECT_EQ(decision.reason,
        QStringLiteral("Router already found no question; waiting for a pause or substantial new turn"));
    EXPECT_NEAR(decision.retryAfter.value(), 0.6, 1e-9);

    // Reworded speech, a screen change or an answer action end the deferral.
    PromptAdmission reworded = admission;
    reworded.receive(interviewer("q", "Describe your last project"), 4);
    EXPECT_FALSE(reworded.deferredInterviewer().has_value());
    PromptAdmission screen = admission;
    screen.receiveScreen(QStringLiteral("x"), 4, false);
    EXPECT_FALSE(screen.deferredInterviewer().has_value());
    PromptAdmission answered = admission;
    answered.classified(u"answer");
    EXPECT_FALSE(answered.deferredInterviewer().has_value());

    // A screen that changed since the request, or a different last segment, keeps nothing.
    PromptAdmission moved = atSubmit;
    moved.receiveScreen(QStringLiteral("x"), 2, false);
    EXPECT_FALSE(moved.retainNonAnswer(u"wait", atSubmit));
    PromptAdmission other = atSubmit;
    other.receive(interviewer("r", "Something else entirely"), 2);
    EXPECT_FALSE(other.retainNonAnswer(u"wait", atSubmit));
}

TEST(PromptAdmission, OldSegmentsAreForgotten)
{
    PromptAdmission admission;
    // Segments 0 to 31 arrive at times 0 to 31; the flagged admit at 40 sends all 32.
    for (int i = 0; i < 32; ++i)
        admission.receive(interviewer(QByteArray::number(i).constData(),
                              QByteArray("segment ").append(QByteArray::number(i)).constData()),
            i);
    ASSERT_TRUE(admission.admit(40, true, false, false).allowed);
    EXPECT_TRUE(admission.submitted().contains(QStringLiteral("Interviewer:0")));

    // The 33rd segment evicts the oldest, keeping order at 32 entries and removing the evicted id
    // from speech, submitted and submittedFinal.
    admission.receive(interviewer("new", "one more segment"), 41);
    EXPECT_EQ(admission.order().size(), 32);
    EXPECT_EQ(admission.order().first(), QStringLiteral("Interviewer:1"));
    EXPECT_EQ(admission.order().last(), QStringLiteral("Interviewer:new"));
    EXPECT_FALSE(admission.speech().contains(QStringLiteral("Interviewer:0")));
    EXPECT_FALSE(admission.submitted().contains(QStringLiteral("Interviewer:0")));
    EXPECT_FALSE(admission.submittedFinal().contains(QStringLiteral("Interviewer:0")));

    // After a failed request everything counts as unsubmitted again.
    admission.retryAfterFailure();
    EXPECT_TRUE(admission.submitted().isEmpty());
    // With submitted cleared, the retained segments are new material again and the request passes
    // at once.
    EXPECT_TRUE(admission.admit(60, false, false, false).allowed);
}

TEST(PromptAdmission, InvalidatesInFlight)
{
    // Each case asks whether a fresh segment makes the request sent as "what is a b tree" stale.
    const PromptAdmission admission = sent("what is a b tree");
    struct Case {
        Transcript segment;
        bool expected;
    };
    // User speech, a normalised repeat, a revised lead-in and one added word keep the request,
    // while a different question or three or more added words invalidate it. A new segment
    // invalidates at four words but not three, or when final, and Chinese text of nine characters
    // does but six does not.
    const Case cases[] = {
        {candidate("q", "something else entirely, with many many words"), false},
        {interviewer("q", "What is a B-tree?"), false},
        {interviewer("q", "so my next question what is a b tree"), false},
        {interviewer("q", "What is a hash map"), true},
        {interviewer("q", "what is a b tree exactly"), false},
        {interviewer("q", "what is a b tree without the disk"), true},
        {interviewer("q", "what is a b tree and how would you store it"), true},
        {interviewer("new", "one two three"), false},
        {interviewer("new", "one two three four"), true},
        {interviewer("new", "hi", true), true},
        {interviewer("new", "你能介绍一下"), false},
        {interviewer("new", "你能介绍一下你自己"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(admission.invalidatesInFlight(c.segment), c.expected) << c.segment.text.toStdString();

    // Words that grow into a question where none had begun.
    const PromptAdmission leadIn = sent("so my next question");
    EXPECT_TRUE(leadIn.invalidatesInFlight(interviewer("q", "so my next question what")));
}

} // namespace prompt_admission_test
