// The offline demo: a fixed, fictional conversation played over 52 seconds of session time.

#include "app/session/SessionModel.h"

#include "core/async/Sleep.h"

#include <array>
#include <cmath>

namespace brivane {

namespace {

// Spans from start to end in seconds of demo elapsed time. Words are revealed in proportion to how
// far elapsed time is through that span.
struct DemoUtterance {
    double start;
    double end;
    Speaker speaker;
    const char16_t *text;
};

// A card is shown once, on the first tick where the elapsed time reaches its time.
struct DemoCard {
    double time;
    const char16_t *title;
    const char16_t *body;
};

constexpr std::array<DemoUtterance, 8> demoUtterances {{
    {0, 3, Speaker::interviewer, u"Tell me about a time you improved the performance of a system."},
    {5, 10, Speaker::candidate,
        u"Before discussing Redis, I would start with how I investigated the slow queries and ruled out other "
        u"bottlenecks."},
    {12, 15, Speaker::interviewer, u"Why did you choose caching instead of adding database replicas?"},
    {17, 22, Speaker::candidate,
        u"The repeated reads were the bottleneck. I would explain how we compared alternatives and measured the "
        u"impact."},
    {24, 28, Speaker::interviewer,
        u"Given an array and a target, return the original indices of two numbers that add up to the target."},
    {30, 35, Speaker::candidate,
        u"I would sort the array and then use binary search for the complement of each number."},
    {38, 41, Speaker::interviewer, u"The input is now sorted. Can you solve it with constant extra space?"},
    {43, 47, Speaker::candidate,
        u"A hash map uses linear extra space. Given the new constraint, I would instead use two pointers."},
}};

constexpr std::array<DemoCard, 7> demoCards {{
    {4.0, u"Start with the bottleneck",
        u"Explain the repeated hot reads, your Redis caching decision, and how you validated it. Use only metrics "
        u"from your own verified project notes."},
    {10.5, u"Follow the investigation you just described",
        u"You chose to explain the diagnosis first. Continue with what you measured, which bottleneck you found, "
        u"and what you ruled out. Then connect the evidence to the caching decision."},
    {16.0, u"Explain the tradeoff",
        u"Replicas add read capacity, but still repeat the query work. Caching helps hot repeated reads; discuss "
        u"TTL, invalidation, freshness, and fallback. Avoid implying the interviewer heard an earlier AI "
        u"suggestion."},
    {29.0, u"One-pass hash map",
        u"For each value, look for target \u2212 value in a map, then insert the current value and index. Check "
        u"before inserting to avoid reusing the same element. Time O(n), extra space O(n)."},
    {35.5, u"Build on your sorting + binary search approach",
        u"This is a valid alternative. Preserve original indices by sorting (value, original index) pairs. "
        u"Exclude the same element from the match. Explain O(n log n) time and O(n) storage for the copied "
        u"pairs; you do not need to restart with the earlier hash-map suggestion."},
    {41.5, u"New constraint: O(1) extra space",
        u"The earlier hash map and indexed copy no longer fit the space limit. The input is already sorted, so "
        u"use a pointer at each end. If the sum is too small, move left forward; if too large, move right "
        u"backward. Time O(n), space O(1)."},
    {47.5, u"Continue from your two-pointer explanation",
        u"State the invariant: sorted order tells you which move can bring the sum closer to the target. Return "
        u"the original zero-based positions in this already-sorted input. Mention the left < right condition so "
        u"an element is never reused."},
}};

// These are indices into demoCards. Cards 1, 4 and 6 are labelled as following the answer and card
// 5 as a constraint update. Cards 0, 2 and 3 fall through to the suggested-approach label.
constexpr std::array<int, 3> followingCards {1, 4, 6};
constexpr int constraintCard = 5;
// Each tick advances the demo by 0.25 seconds of session time, whatever the real sleep interval
// is.
constexpr double demoStep = 0.25;

QString cardKind(int index)
{
    if (std::find(followingCards.begin(), followingCards.end(), index) != followingCards.end())
        return QStringLiteral("Following your answer");
    if (index == constraintCard)
        return QStringLiteral("Constraint update");
    return QStringLiteral("Suggested approach");
}

} // namespace

// Sleeps one clock interval per iteration and ends on cancellation, a failed sleep, destruction of
// the model or an inactive session. Paused iterations skip the tick, so elapsed time stands still.
// The loop also ends when demoTick reports the demo is complete.
QCoro::Task<void> SessionModel::runDemo(QPointer<SessionModel> self, CancelToken cancel)
{
    if (!self)
        co_return;
    const std::shared_ptr<SteadyClock> clock = self->m_env.clock;
    QSet<int> shown;
    while (!cancel.isCancelled()) {
        auto sleeping = sleepFor(clockInterval, cancel, clock);
        const auto slept = co_await std::move(sleeping);
        if (!slept || !self || cancel.isCancelled() || !self->m_active)
            co_return;
        if (self->m_paused)
            continue;
        if (!self->demoTick(shown))
            co_return;
    }
}

bool SessionModel::demoTick(QSet<int> &shown)
{
    setElapsed(m_elapsed + demoStep);
    for (int index = 0; index < int(demoUtterances.size()); ++index) {
        const DemoUtterance &utterance = demoUtterances[index];
        // Utterances that have not yet started are skipped. Each started one is upserted on every
        // tick under the id "demo-<index>", so its partial text is replaced rather than
        // duplicated.
        if (utterance.start > m_elapsed)
            continue;
        const QStringList words = QString::fromUtf16(utterance.text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool final = utterance.end <= m_elapsed;
        qsizetype count = words.size();
        if (!final) {
            // Take utterance 0, which spans 0 to 3 seconds and has 12 words. At 1.0 seconds, the
            // share is 1 × 12 / 3 = 4, so "Tell me about a" is shown. The clamp shows at least one
            // word at the exact start and never more than the whole text. From 3.0 seconds the
            // utterance is final and shows all 12 words.
            const double share
                = (m_elapsed - utterance.start) * double(words.size()) / (utterance.end - utterance.start);
            count = std::clamp<qsizetype>(qsizetype(std::trunc(share)), 1, words.size());
        }
        m_store.upsert(Transcript {QStringLiteral("demo-") + QString::number(index), utterance.speaker,
            words.first(count).join(QLatin1Char(' ')), final, utterance.start});
    }
    setTranscripts(m_store.items());
    // The shown set keeps each card from repeating. Several cards can appear in one tick if their
    // times have all passed.
    for (int index = 0; index < int(demoCards.size()); ++index) {
        if (demoCards[index].time > m_elapsed || shown.contains(index))
            continue;
        shown.insert(index);
        appendDemoHint(
            QString::fromUtf16(demoCards[index].title), QString::fromUtf16(demoCards[index].body), cardKind(index));
    }
    // Returning false stops the runDemo loop, so no further ticks advance elapsed time once the
    // demo length is reached.
    if (m_elapsed >= demoLength) {
        setStatus(QStringLiteral("Demo complete · scroll either column independently"));
        return false;
    }
    return true;
}

// Builds a new prompt list with the card appended and replaces the whole list through setPrompts.
// The card gets a fresh id and is stamped with the current elapsed time.
void SessionModel::appendDemoHint(const QString &title, const QString &body, const QString &kind)
{
    PromptEntry card;
    card.id = m_env.makeId();
    card.title = title;
    card.kind = kind;
    card.body = body;
    card.sources = {demoSource};
    card.time = m_elapsed;
    QList<PromptEntry> cards = m_prompts;
    cards.append(card);
    setPrompts(cards);
}

} // namespace brivane
