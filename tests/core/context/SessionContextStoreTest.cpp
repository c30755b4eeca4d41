/*
 * Drives SessionContextStore through its whole life cycle. Events arrive by upsert or are recorded
 * from transcripts and answers. They stay sorted by time, alongside a raw token total and
 * per-event facts, while a set of protected recent events is held back. batch() then picks
 * compaction candidates and commit() either accepts a summary draft as a memory or refuses it, as
 * stale or as invalid. The helpers build events of an exact token size, a tail of newest turns
 * that no batch can take, and drafts naming every batch source once, so each test varies one thing
 * at a time.
 */
#include "core/context/SessionContextStore.h"

#include "core/foundation/Sha256.h"
#include "core/modelservice/ContextTokens.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace session_context_store_test {

using Kind = ContextEvent::Kind;

// Wraps aggregate initialization so cases read positionally; finalized defaults to true, so events
// count as finished unless a case says otherwise.
ContextEvent event(const QString &id, Kind kind, double time, const QString &text, bool finalized = true)
{
    return ContextEvent {id, kind, time, text, finalized};
}

// An ASCII event whose rendered form estimates to exactly `tokens`.
ContextEvent eventOfSize(const QString &id, double time, qint64 tokens, Kind kind = Kind::interviewer)
{
    // Rendering with empty text measures the header alone. The padding then brings the rendered
    // form to exactly 3 × tokens characters, which the estimate reads as tokens at three
    // characters each; e.g. 100 tokens with a 40-character header pads 260 x's.
    const qint64 header = event(id, kind, time, {}).rendered().size();
    return event(id, kind, time, QString(3 * tokens - header, u'x'));
}

// The newest turns of both sides and the newest screen read, far enough after time 0
// that older speech is no longer recent; they are protected.
void addProtectedTail(SessionContextStore &store, double time = 10000)
{
    // At 10000 s the tail sits far beyond the 120-second window from anything a test places near
    // time 0, and each tail event is the newest of its kind, so batches only see the events a test
    // adds itself.
    store.upsert(event(QStringLiteral("tail:q"), Kind::interviewer, time, QStringLiteral("What would you change?")));
    store.upsert(event(QStringLiteral("tail:a"), Kind::candidate, time + 1, QStringLiteral("The cache layer.")));
    store.upsert(event(QStringLiteral("tail:s"), Kind::screen, time + 2, QStringLiteral("class Cache {")));
}

// Keeps list order, so expectations compare order as well as membership.
QStringList ids(const QList<ContextEvent> &events)
{
    QStringList out;
    for (const ContextEvent &e : events)
        out.append(e.id);
    return out;
}

// One entry per batch event in batch order, each source named once and only the first carrying
// quotes; commit needs this one-to-one coverage, so tests remove, add or duplicate entries from it
// to make drafts invalid.
SummaryDraft draftQuoting(const CompactionBatch &batch, const QStringList &firstQuotes = {})
{
    SummaryDraft draft;
    for (qsizetype i = 0; i < batch.events.size(); ++i)
        draft.entries.append(SummaryQuote {batch.events[i].id, i == 0 ? firstQuotes : QStringList {}});
    return draft;
}

TEST(ContextEvent, FingerprintRenderingAndJson)
{
    const ContextEvent e = event(QStringLiteral("speech:1"), Kind::interviewer, 12, QStringLiteral("Any limits?"));
    // The fingerprint hashes kind, time, finalized flag and text joined by '|', with time printed
    // to at least one decimal (12 becomes 12.0, 0.25 stays 0.25), so a change to any of the four
    // changes the hash.
    EXPECT_EQ(e.hash(), sha256Hex(QStringLiteral("interviewer|12.0|true|Any limits?")));
    EXPECT_EQ(event(QStringLiteral("s"), Kind::screen, 0.25, QStringLiteral("x"), false).hash(),
        sha256Hex(QStringLiteral("screen|0.25|false|x")));
    // The header carries source id, kind, time as minutes:seconds and final or PARTIAL.
    EXPECT_EQ(e.rendered(), QStringLiteral("[source=speech:1, interviewer, 00:12, final]\nAny limits?"));
    // Seconds are truncated and minutes don't wrap into hours: 3725.9 s keeps 3725 whole seconds,
    // that is 62 minutes and 5 seconds.
    EXPECT_EQ(event(QStringLiteral("ai:X"), Kind::ai, 3725.9, QStringLiteral("t"), false).rendered(),
        QStringLiteral("[source=ai:X, ai, 62:05, PARTIAL]\nt"));

    EXPECT_EQ(ContextEvent::fromJson(e.toJson()), e);
    QJsonObject wrongKind = e.toJson();
    // Kind names match case-sensitively, so a capitalized kind is rejected rather than mapped.
    wrongKind[QStringLiteral("kind")] = QStringLiteral("Interviewer");
    EXPECT_FALSE(ContextEvent::fromJson(wrongKind).has_value());
    QJsonObject missing = e.toJson();
    // Every field is required; dropping finalized makes parsing fail instead of defaulting.
    missing.remove(QStringLiteral("finalized"));
    EXPECT_FALSE(ContextEvent::fromJson(missing).has_value());

    const ContextMemory memory {newUuid(), {{QStringLiteral("speech:1"), e.hash()}}, QStringLiteral("text"), 4.5};
    EXPECT_EQ(ContextMemory::fromJson(memory.toJson()), memory);
    // The memory id is written as an uppercase UUID string.
    EXPECT_EQ(memory.toJson()[QStringLiteral("id")].toString(), uuidUpper(memory.id));
    const SummaryDraft draft {{SummaryQuote {QStringLiteral("a"), {QStringLiteral("q")}}}};
    EXPECT_EQ(SummaryDraft::fromJson(draft.toJson()), draft);
    // An entry with a source_id but no quotes array doesn't parse.
    EXPECT_FALSE(SummaryDraft::fromJson(
        QJsonObject {{QStringLiteral("entries"), QJsonArray {QJsonObject {{QStringLiteral("source_id"), "a"}}}}})
                     .has_value());
}

TEST(SessionContextStore, UpsertKeepsOrderTokensAndRetiresStaleSummaries)
{
    SessionContextStore store;
    store.upsert(event(QStringLiteral("b"), Kind::interviewer, 5, QStringLiteral("second")));
    store.upsert(event(QStringLiteral("a"), Kind::candidate, 5, QStringLiteral("first")));
    store.upsert(event(QStringLiteral("c"), Kind::screen, 1, QStringLiteral("zero")));
    // Events sort by time; a and b share time 5, and a comes first although it arrived after b, so
    // ties don't follow arrival order.
    EXPECT_EQ(ids(store.events()), (QStringList {"c", "a", "b"}));
    qint64 sum = 0;
    for (const ContextEvent &e : store.events())
        sum += ContextTokens::estimate(e.rendered());
    // The raw total is the sum of each event's estimate over its rendered form, header included.
    EXPECT_EQ(store.estimatedRawTokens(), sum);

    // Index 2 is b, the latest by time.
    const ContextEvent oldB = store.events()[2];
    const ContextMemory coversB {newUuid(), {{QStringLiteral("b"), oldB.hash()}}, QStringLiteral("m1"), 5};
    const ContextMemory coversOther {
        newUuid(), {{QStringLiteral("a"), store.events()[1].hash()}}, QStringLiteral("m2"), 5};
    const ContextMemory coversNewB {
        newUuid(), {{QStringLiteral("b"), QStringLiteral("future")}}, QStringLiteral("m3"), 5};
    // The full constructor attaches memories directly: one covering b with its current
    // fingerprint, one covering a, and one naming b with a fingerprint no version of b has.
    store = SessionContextStore(
        store.sessionID(), store.summaryVersion(), store.events(), {coversB, coversOther, coversNewB});

    // An identical re-delivery changes nothing at all.
    const SessionContextStore before = store;
    // Re-sending b unchanged leaves the store equal to its copy, memories included.
    store.upsert(oldB);
    EXPECT_EQ(store, before);

    // A revision replaces in place, moves by its new time and retires the summaries built
    // on its old wording (a different fingerprint counts, whatever it is).
    const ContextEvent newB = event(QStringLiteral("b"), Kind::interviewer, 0.5, QStringLiteral("second, revised"));
    // At time 0.5 the revised b sorts ahead of c at 1, and only the memory for a survives.
    store.upsert(newB);
    EXPECT_EQ(ids(store.events()), (QStringList {"b", "c", "a"}));
    // The total loses the old rendering's estimate and gains the new one's.
    EXPECT_EQ(store.estimatedRawTokens(),
        sum - ContextTokens::estimate(oldB.rendered()) + ContextTokens::estimate(newB.rendered()));
    ASSERT_EQ(store.memories().size(), 1);
    EXPECT_EQ(store.memories()[0], coversOther);

    // What the context reads of each event stays beside it through every change.
    store.upsert(event(QStringLiteral("d"), Kind::interviewer, 0.1, QStringLiteral("If n <= 3, no loops.\nok")));
    // Facts are compared index by index with a fresh ContextEventFacts::of, in the store and in
    // its screen-free copy, so filtering must keep them in step with the events.
    for (const SessionContextStore &copy : {store, store.withoutScreenEvidence()}) {
        ASSERT_EQ(copy.facts().size(), copy.events().size());
        for (qsizetype i = 0; i < copy.events().size(); ++i)
            EXPECT_EQ(copy.facts()[i], ContextEventFacts::of(copy.events()[i])) << i;
    }
    // d at 0.1 sorts first; of its two lines only the first is taken as a constraint line, not
    // "ok".
    EXPECT_EQ(store.facts()[0].constraintLines, QStringLiteral("If n <= 3, no loops."));
    EXPECT_EQ(store.facts()[0].rendered, store.events()[0].rendered());
}

TEST(SessionContextStore, RecordsSegmentsAndAnswers)
{
    SessionContextStore store;
    // A transcript becomes a speech: event with its speaker as kind, its time, and its flag as
    // finalized, so this false flag yields an unfinished event.
    store.record(Transcript {QStringLiteral("7"), Speaker::candidate, QStringLiteral("I used Redis"), false, 3});
    store.record(Transcript {QStringLiteral("8"), Speaker::interviewer, QStringLiteral("Why?"), true, 4});
    PromptEntry answer = PromptEntry::make(QStringLiteral("Title"), QStringLiteral("Answer"), QString(),
        {QStringLiteral("one"), QStringLiteral("two")}, {}, std::nullopt,
        QList<AnswerSection> {{QStringLiteral("k"), QStringLiteral("S"), QStringLiteral("body")}}, 9);
    // An answer becomes an ai: event keyed by the answer's uppercase UUID, at the time given as
    // the answer's last argument.
    store.record(answer);

    ASSERT_EQ(store.events().size(), 3);
    EXPECT_EQ(store.events()[0],
        event(QStringLiteral("speech:7"), Kind::candidate, 3, QStringLiteral("I used Redis"), false));
    EXPECT_EQ(store.events()[1], event(QStringLiteral("speech:8"), Kind::interviewer, 4, QStringLiteral("Why?")));
    // The text is laid out as the second argument, then the first, each list item on its own line,
    // a blank line, then each section's heading and body; the section key k doesn't appear.
    EXPECT_EQ(store.events()[2],
        event(QStringLiteral("ai:") + uuidUpper(answer.id), Kind::ai, 9,
            QStringLiteral("Answer\nTitle\none\ntwo\n\nS\nbody")));
}

TEST(SessionContextStore, ProtectsRecentUnfinishedAndNewestEvidence)
{
    struct Case {
        const char *name;
        QList<ContextEvent> events;
        QSet<QString> expected;
    };
    // Recency counts back from the newest event of any kind. In the first case that is ai at 600:
    // q is the newest interviewer turn, new at 500 is 100 s old, old-final at 1 is neither, and ai
    // is not protected. In the second, q at 0 stays as the newest substantive interviewer turn
    // behind newer acknowledgments. In the last, s2 at 220 sets the reference, so edge at 100 is
    // exactly 120 s old and kept, older at 99 is 121 s old, and only the newest screen read s2 is
    // protected.
    const QList<Case> cases {
        {"empty store", {}, {}},
        {"old unfinished speech stays, old finished speech goes",
            {event("old-partial", Kind::interviewer, 0, "Design a", false),
                event("old-final", Kind::interviewer, 1, "Design a cache"),
                event("q", Kind::interviewer, 550, "Any questions?"), event("new", Kind::candidate, 500, "Sure"),
                event("ai", Kind::ai, 600, "x")},
            {"old-partial", "q", "new"}},
        {"the newest substantive interviewer turn behind acknowledgments",
            {event("q", Kind::interviewer, 0, "Tell me about a conflict"), event("ok", Kind::interviewer, 300, "Okay."),
                event("thanks", Kind::interviewer, 301, "thanks")},
            {"q", "ok", "thanks"}},
        {"speech exactly 120 s old is recent",
            {event("edge", Kind::candidate, 100, "first"), event("older", Kind::candidate, 99, "zero"),
                event("s1", Kind::screen, 0, "old screen"), event("s2", Kind::screen, 220, "new screen")},
            {"edge", "s2"}},
    };
    for (const Case &c : cases) {
        SessionContextStore store;
        for (const ContextEvent &e : c.events)
            store.upsert(e);
        // protectedIDs is a set, so only membership is compared.
        EXPECT_EQ(store.protectedIDs(), c.expected) << c.name;
    }
}

TEST(SessionContextStore, BatchThresholdsAndLimits)
{
    SessionContextStore store;
    // An empty store yields no batch even when forced.
    EXPECT_FALSE(store.batch(true)) << "empty store";

    addProtectedTail(store);
    // The tail is protected, so only e1 and e2 are candidates: 8000 + 7999 = 15999.
    store.upsert(eventOfSize(QStringLiteral("e1"), 1, 8000));
    store.upsert(eventOfSize(QStringLiteral("e2"), 2, 7999));
    EXPECT_FALSE(store.batch(false)) << "15999 candidate tokens";
    // true skips the size threshold that the unforced call applies.
    ASSERT_TRUE(store.batch(true));
    // Re-upserting e2 at 8000 brings the candidates to 16000, enough for an unforced batch.
    store.upsert(eventOfSize(QStringLiteral("e2"), 2, 8000));
    const auto batch = store.batch(false);
    ASSERT_TRUE(batch);
    EXPECT_EQ(ids(batch->events), (QStringList {"e1", "e2"}));
    EXPECT_EQ(batch->sessionID, store.sessionID());
    // A store that never committed is at summary version 0, and the batch carries that version for
    // commit to check.
    EXPECT_EQ(batch->version, 0);

    // Answers, unfinished, covered and protected events never enter; an oversized event is
    // skipped while later ones still can enter; the walk stops before passing 24000.
    SessionContextStore mixed;
    addProtectedTail(mixed);
    mixed.upsert(eventOfSize(QStringLiteral("ai"), 1, 5000, Kind::ai));
    // 3000 p's make an unfinished event that would otherwise be large enough to enter.
    mixed.upsert(event(QStringLiteral("partial"), Kind::interviewer, 2, QString(3000, u'p'), false));
    mixed.upsert(eventOfSize(QStringLiteral("covered"), 3, 500));
    // The memory names covered with fingerprint "h", not its real one; batching still treats
    // covered as already summarized.
    mixed = SessionContextStore(mixed.sessionID(), mixed.summaryVersion(), mixed.events(),
        {ContextMemory {newUuid(), {{QStringLiteral("covered"), QStringLiteral("h")}}, {}, 3}});
    // 24001 tokens exceed the 24000 limit on their own, so huge is passed over.
    mixed.upsert(eventOfSize(QStringLiteral("huge"), 4, 24001, Kind::screen));
    mixed.upsert(eventOfSize(QStringLiteral("s1"), 5, 20000, Kind::screen));
    mixed.upsert(eventOfSize(QStringLiteral("s2"), 6, 4000));
    mixed.upsert(eventOfSize(QStringLiteral("s3"), 7, 20));
    mixed.upsert(eventOfSize(QStringLiteral("s4"), 8, 20));
    // s1 and s2 total exactly 24000, which is allowed; s3 would make 24020, so neither it nor s4
    // is taken.
    const auto cut = mixed.batch(false);
    ASSERT_TRUE(cut);
    EXPECT_EQ(ids(cut->events), (QStringList {"s1", "s2"}));

    SessionContextStore many;
    addProtectedTail(many);
    for (int i = 0; i < 60; ++i)
        many.upsert(eventOfSize(QStringLiteral("m%1").arg(i, 2, 10, QChar(u'0')), i, 300));
    const auto capped = many.batch(false);
    ASSERT_TRUE(capped);
    // 18000 tokens fit under 24000, so the stop here is a count cap of 48 events, the oldest ones,
    // m00 to m47.
    EXPECT_EQ(capped->events.size(), 48);
    EXPECT_EQ(capped->events.last().id, QStringLiteral("m47"));
}

TEST(SessionContextStore, CommitRejectsStaleBatchesWithoutChange)
{
    SessionContextStore store;
    addProtectedTail(store);
    store.upsert(eventOfSize(QStringLiteral("e1"), 1, 600));
    store.upsert(eventOfSize(QStringLiteral("e2"), 2, 600));
    // 1200 candidate tokens are below the threshold, so the batch is forced.
    const CompactionBatch batch = *store.batch(true);
    // The draft fits the untouched store, so every rejection below comes from its case's change
    // alone.
    const SummaryDraft draft = draftQuoting(batch);

    struct Case {
        const char *name;
        std::function<void(SessionContextStore &, CompactionBatch &)> change;
    };
    const QList<Case> cases {
        {"other store", [](SessionContextStore &, CompactionBatch &b) { b.sessionID = newUuid(); }},
        {"version moved",
            [](SessionContextStore &s, CompactionBatch &) {
                // Raising the version to 1 makes the batch's version 0 stale.
                s = SessionContextStore(s.sessionID(), 1, s.events(), s.memories());
            }},
        {"event gone",
            [](SessionContextStore &s, CompactionBatch &) {
                // mid(1) drops e1, the oldest event, so a batch source is gone.
                s = SessionContextStore(s.sessionID(), s.summaryVersion(), s.events().mid(1), s.memories());
            }},
        {"event revised",
            [](SessionContextStore &s, CompactionBatch &) {
                // e2 keeps its id but changes wording, so its fingerprint no longer matches the
                // batch.
                s.upsert(event(QStringLiteral("e2"), Kind::interviewer, 2, QStringLiteral("new")));
            }},
        {"batch event unfinished",
            [](SessionContextStore &s, CompactionBatch &b) {
                // The batch and the store agree on this now unfinished e1, so the rejection comes
                // from the flag, not from a mismatch.
                b.events[0].finalized = false;
                s.upsert(b.events[0]);
            }},
    };
    for (const Case &c : cases) {
        SessionContextStore copy = store;
        CompactionBatch cut = batch;
        c.change(copy, cut);
        const SessionContextStore before = copy;
        // A stale batch yields a value of false, not an error, and must leave the store exactly as
        // it was.
        const auto result = copy.commit(draft, cut);
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_FALSE(*result) << c.name;
        EXPECT_EQ(copy, before) << c.name;
    }

    // The same batch twice: the second finds the version moved on.
    ASSERT_EQ(store.commit(draft, batch), true);
    EXPECT_EQ(store.commit(draft, batch), false);
}

TEST(SessionContextStore, CommitRejectsUnfaithfulDrafts)
{
    SessionContextStore store;
    addProtectedTail(store);
    // 400 a's after the first line push the text past 300 characters, so it is no longer kept
    // whole.
    const QString text = QStringLiteral("We sharded by tenant.\n") + QString(400, u'a');
    store.upsert(event(QStringLiteral("e1"), Kind::interviewer, 1, text));
    store.upsert(eventOfSize(QStringLiteral("e2"), 2, 900));
    // About 1000 candidate tokens need a forced batch.
    const CompactionBatch batch = *store.batch(true);

    auto withQuotes = [&](QStringList quotes) { return draftQuoting(batch, quotes); };
    SummaryDraft missing = withQuotes({});
    missing.entries.removeLast();
    SummaryDraft extra = withQuotes({});
    extra.entries.append(SummaryQuote {QStringLiteral("other"), {}});
    SummaryDraft duplicate = withQuotes({});
    duplicate.entries.append(duplicate.entries.first());

    // Each draft must fail as an invalid summary and leave the store unchanged: entries must match
    // batch sources one to one, and every quote must be non-blank and occur verbatim, case
    // included, in its source text.
    const QList<std::pair<const char *, SummaryDraft>> cases {
        {"missing source", missing},
        {"foreign source", extra},
        {"duplicate entry", duplicate},
        {"empty quote", withQuotes({QString()})},
        {"blank quote", withQuotes({QStringLiteral(" \n")})},
        {"quote in other case", withQuotes({QStringLiteral("we sharded")})},
        {"quote not in text", withQuotes({QStringLiteral("We sharded by region")})},
    };
    for (const auto &[name, draft] : cases) {
        SessionContextStore copy = store;
        EXPECT_EQ(copy.commit(draft, batch), std::unexpected(ContextFailure::invalidSummary())) << name;
        EXPECT_EQ(copy, store) << name;
    }

    // Short texts are kept whole; quotes on top of them can make the summary larger than
    // the batch it replaces.
    SessionContextStore quoted;
    addProtectedTail(quoted);
    // Twelve texts of 280 characters each, all under the 300-character limit for keeping a text
    // whole.
    for (int i = 0; i < 12; ++i)
        quoted.upsert(event(QStringLiteral("short%1").arg(i), Kind::candidate, i, QString(280, u'x')));
    const CompactionBatch shortBatch = *quoted.batch(true);
    SummaryDraft repeated = draftQuoting(shortBatch);
    for (SummaryQuote &entry : repeated.entries)
        entry.quotes = {QStringLiteral("x"), QStringLiteral("xx"), QStringLiteral("xxx"), QStringLiteral("xxxx")};
    EXPECT_EQ(quoted.commit(repeated, shortBatch), std::unexpected(ContextFailure::invalidSummary()));
    // Without the quotes the same batch commits.
    EXPECT_EQ(quoted.commit(draftQuoting(shortBatch), shortBatch), true);

    SessionContextStore shortOnly;
    addProtectedTail(shortOnly);
    shortOnly.upsert(eventOfSize(QStringLiteral("short"), 1, 100));
    shortOnly.upsert(eventOfSize(QStringLiteral("long"), 2, 5000));
    // A forced batch of short at 100 tokens and long at 5000.
    const CompactionBatch large = *shortOnly.batch(true);
    // A long text without a single critical line keeps nothing, so this is valid...
    EXPECT_EQ(SessionContextStore(shortOnly).commit(draftQuoting(large), large), true);
    // ...but quoting all of it exceeds the 4000-token ceiling.
    SummaryDraft everything = draftQuoting(large);
    // Quoting long's whole text puts its roughly 5000 tokens into the summary.
    everything.entries[1].quotes = {large.events[1].text};
    EXPECT_EQ(shortOnly.commit(everything, large), std::unexpected(ContextFailure::invalidSummary()));
}

TEST(SessionContextStore, CommitKeepsQuotesAndCriticalLinesInSourceOrder)
{
    SessionContextStore store;
    addProtectedTail(store);
    const QString filler = QString(120, u'z');
    // The second and fourth lines are kept as critical lines without being quoted; the first and
    // third appear only through quotes. The 120-character filler keeps the text past 300
    // characters.
    const QString longText = QStringLiteral("Plain agreement here ") + filler + QStringLiteral("\nWe need 3 replicas\n")
        + filler + QStringLiteral("\nThe design is  elegant\n") + filler + QStringLiteral("\nIt must not block");
    const QString shortText = QStringLiteral("Short: it was fine.");
    store.upsert(event(QStringLiteral("long"), Kind::interviewer, 1, longText));
    store.upsert(event(QStringLiteral("short"), Kind::candidate, 2, shortText));
    // pad is a long screen read with no critical line, so it contributes only its header.
    store.upsert(eventOfSize(QStringLiteral("pad"), 3, 1200, Kind::screen));
    const qint64 tokensBefore = store.estimatedRawTokens();
    const QList<ContextEvent> eventsBefore = store.events();

    const CompactionBatch batch = *store.batch(true);
    ASSERT_EQ(ids(batch.events), (QStringList {"long", "short", "pad"}));
    // Surrounding blanks that occur in the text are accepted as they are.
    SummaryDraft draft = draftQuoting(batch, {QStringLiteral("design is  elegant"), QStringLiteral("agreement here ")});
    draft.entries[1].quotes = {QStringLiteral("fine")};
    std::swap(draft.entries[0], draft.entries[2]); // entry order does not matter

    ASSERT_EQ(store.commit(draft, batch), true);
    ASSERT_EQ(store.memories().size(), 1);
    const ContextMemory &memory = store.memories()[0];
    // Each source gets a header of id and kind, then its kept pieces in text order joined by […];
    // a short text appears whole before its quotes, sources follow batch order, and a blank line
    // ends each block.
    EXPECT_EQ(memory.text,
        QStringLiteral("[source=long, interviewer]\nagreement here \n[…]\nWe need 3 replicas\n[…]\n"
                       "design is  elegant\n[…]\nIt must not block\n\n"
                       "[source=short, candidate]\nShort: it was fine.\n[…]\nfine\n\n"
                       "[source=pad, screen]\n"));
    // The memory takes the latest time in the batch, pad's 3.
    EXPECT_EQ(memory.time, 3);
    EXPECT_EQ(memory.sources.size(), 3);
    EXPECT_EQ(memory.sources.value(QStringLiteral("short")), batch.events[1].hash());
    EXPECT_EQ(store.summaryVersion(), 1);
    // Committing adds a memory but keeps every event and the raw token total.
    EXPECT_EQ(store.events(), eventsBefore);
    EXPECT_EQ(store.estimatedRawTokens(), tokensBefore);
    EXPECT_FALSE(store.batch(true)) << "covered events are not cut again";
}

TEST(SessionContextStore, CriticalLines)
{
    // Up to 300 characters, true returns the whole text as one line; false turns that off and
    // applies the line filter.
    EXPECT_EQ(SessionContextStore::criticalLines(u"ok fine", true), QStringList {"ok fine"});
    const QString exactly300 = QString(300, u'e');
    // Exactly 300 still counts as short.
    EXPECT_EQ(SessionContextStore::criticalLines(exactly300, true), QStringList {exactly300});
    EXPECT_EQ(SessionContextStore::criticalLines(u"ok fine", false), QStringList {});

    // 301 x's make the text long; lines break at \r\n, \r, \n, U+2028 and U+2029, and the x line,
    // Sounds good and fine are dropped.
    const QString text = QString(301, u'x')
        + QStringLiteral(
            "\r\nSounds good\rReturn early\u2028n <= 10\nNot now\n不能用锁\nO(n log n) please\ncan't wait\u2029fine");
    EXPECT_EQ(SessionContextStore::criticalLines(text, true),
        (QStringList {"Return early", "n <= 10", "Not now", "不能用锁", "O(n log n) please", "can't wait"}));
    // nothing and returned are dropped although they contain not and return, so words aren't
    // matched as plain substrings; knot only is kept.
    EXPECT_EQ(SessionContextStore::criticalLines(u"nothing\nknot only\nreturned", false), QStringList {"knot only"});
}

TEST(SessionContextStore, WithoutScreenEvidence)
{
    SessionContextStore store;
    store.upsert(event(QStringLiteral("s"), Kind::screen, 1, QStringLiteral("screen text")));
    store.upsert(event(QStringLiteral("q"), Kind::interviewer, 2, QStringLiteral("question")));
    // Fingerprints are left empty; only the source ids matter to this filter.
    const ContextMemory withScreen {
        newUuid(), {{QStringLiteral("s"), QString()}, {QStringLiteral("q"), QString()}}, {}, 2};
    const ContextMemory speechOnly {newUuid(), {{QStringLiteral("q"), QString()}}, {}, 2};
    // Version 2 is set so the copy can be seen to keep it.
    store = SessionContextStore(store.sessionID(), 2, store.events(), {withScreen, speechOnly});

    // The copy drops screen events and every memory with any screen source, and recomputes the raw
    // total from what remains.
    const SessionContextStore copy = store.withoutScreenEvidence();
    EXPECT_EQ(copy.sessionID(), store.sessionID());
    EXPECT_EQ(copy.summaryVersion(), 2);
    EXPECT_EQ(ids(copy.events()), QStringList {"q"});
    EXPECT_EQ(copy.memories(), QList<ContextMemory> {speechOnly});
    EXPECT_EQ(copy.estimatedRawTokens(), ContextTokens::estimate(store.events()[1].rendered()));

    // Filtering again changes nothing.
    EXPECT_EQ(copy.withoutScreenEvidence(), copy);
}

} // namespace session_context_store_test
