#include "core/context/ContextBuilder.h"
#include "core/context/ActiveTaskState.h"
#include "core/context/ContextWords.h"
#include "core/context/FocusWords.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/modelservice/ContextTokens.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brivane;

namespace context_builder_test {

using Kind = ContextEvent::Kind;

ContextEvent event(const QString &id, Kind kind, double time, const QString &text, bool finalized = true)
{
    return ContextEvent {id, kind, time, text, finalized};
}

QStringList sectionIDs(const ContextEnvelope &envelope)
{
    QStringList out;
    for (const ContextSection &s : envelope.sections())
        out.append(s.id);
    return out;
}

const ContextSection *findSection(const ContextEnvelope &envelope, const QString &id)
{
    for (const ContextSection &s : envelope.sections()) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

KnowledgeItem item(const QString &title, const QString &body, std::optional<QString> kind = std::nullopt)
{
    KnowledgeItem k = KnowledgeItem::make(title, body, true);
    k.kind = std::move(kind);
    return k;
}

TEST(ContextBuilder, Words)
{
    struct Case {
        QString text;
        QSet<QString> words;
    };
    const QList<Case> cases {
        {QStringLiteral("The API and the api"), {"api"}},
        {QStringLiteral("go to db, ok? Yes: café_naïve x1y"), {"yes", "café", "naïve", "x1y"}},
        {QStringLiteral("About this, you would have THAT"), {}},
        {QStringLiteral("下一个问题"), {"下一个问题", "下一", "一个", "个问", "问题"}},
        {QStringLiteral("好"), {"好"}},
        {QStringLiteral("ok 好 then, 的!"), {"then", "好的"}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContextBuilder::words(c.text), c.words) << c.text.toStdString();
}

TEST(ContextBuilder, Chunks)
{
    EXPECT_EQ(ContextBuilder::chunk(u"", 10), QStringList {QString()});
    const QString oneLine = QString(900, u'a');
    EXPECT_EQ(ContextBuilder::chunk(oneLine, 10), QStringList {oneLine});

    // Each 30-letter line costs 11; a chunk closes once it has reached the target.
    const QString line = QString(30, u'l');
    const QStringList lines {line, line, line, line, line};
    EXPECT_EQ(
        ContextBuilder::chunk(lines.join(u'\n'), 22), (QStringList {line + u'\n' + line, line + u'\n' + line, line}));

    // A fenced block runs on past the target and closes only after its fence.
    const QString fenced = line + QStringLiteral("\n  ```cpp\n") + line + u'\n' + line + u'\n' + line
        + QStringLiteral("\n\t```\n") + line;
    EXPECT_EQ(ContextBuilder::chunk(fenced, 11),
        (QStringList {line,
            QStringLiteral("  ```cpp\n") + line + u'\n' + line + u'\n' + line + QStringLiteral("\n\t```"), line}));
}

TEST(ActiveTaskState, StartsAtTheLastTopicChangeOfTheInterviewer)
{
    const QList<ContextEvent> events {
        event("q1", Kind::interviewer, 1, "Reverse a linked list"),
        event("a1", Kind::candidate, 2, "I would use 2 pointers"),
        event("t", Kind::interviewer, 30, "OK, moving on. Design a rate limiter\nfor an API"),
        event("c", Kind::candidate, 40, "So, next question, hmm"),
        event("ack", Kind::interviewer, 41, "Okay"),
        event("a2", Kind::candidate, 3725.9, "Sounds fine\nIt must handle 10k rps\nAlso bursts"),
        event("s", Kind::screen, 50, "def limit(): 5"),
        event("neg", Kind::interviewer, -3, "unless it is < 5"),
    };
    // "neg" sorts last here only because the list is given as is.
    EXPECT_EQ(ActiveTaskState(events, {}).evidence,
        QStringLiteral("[source=t, interviewer, 00:30] OK, moving on. Design a rate limiter\nfor an API\n\n"
                       "[source=a2, candidate, 62:05] It must handle 10k rps\n\n"
                       "[source=neg, interviewer, 00:00] unless it is < 5"));

    // Protected events are left out, the anchor included; the anchor is still the first
    // substantive interviewer turn, so later turns give only their constraint lines.
    EXPECT_EQ(ActiveTaskState(events, {"t", "a2"}).evidence,
        QStringLiteral("[source=neg, interviewer, 00:00] unless it is < 5"));

    // Without a topic change the task starts at the first event; "下一题" by the
    // interviewer moves it.
    const QList<ContextEvent> chinese {
        event("x", Kind::interviewer, 1, "Tell me about yourself"),
        event("y", Kind::interviewer, 2, "好，下一题：如果内存不够怎么办"),
    };
    EXPECT_EQ(ActiveTaskState(chinese.mid(0, 1), {}).evidence,
        QStringLiteral("[source=x, interviewer, 00:01] Tell me about yourself"));
    EXPECT_EQ(ActiveTaskState(chinese, {}).evidence,
        QStringLiteral("[source=y, interviewer, 00:02] 好，下一题：如果内存不够怎么办"));
    EXPECT_EQ(ActiveTaskState({}, {}).evidence, QString());
}

// A long task on one topic is held to the bound: below it the evidence is written whole;
// past it the statement stays whole, a line counts the entries left out, and the newest
// others fill what is left, oldest out first.
TEST(ActiveTaskState, ALongTaskKeepsItsStatementAndNewestEntriesWithinTheBound)
{
    const qint64 bound = ActiveTaskState::tokenBound();
    ASSERT_GT(bound, 0);
    // ASCII costs a third of a token a byte: three bytes a token is the most that stays whole.
    const qint64 wholeBytes = 3 * bound;

    struct Task {
        QList<ContextEvent> events;
        std::optional<QString> statement; // the anchor's entry
        QStringList others; // the other entries, oldest first
        [[nodiscard]] QStringList whole() const
        {
            return (statement ? QStringList {*statement} : QStringList {}) + others;
        }
    };
    // `count` candidate turns of one constraint line each, after the statement when there is
    // one; the newest is padded so that the evidence, written whole, is `bytes` long.
    const auto task = [](std::optional<QString> statement, qsizetype count, qint64 bytes) {
        Task t;
        const auto entry = [](const ContextEvent &e) { return e.label() + u"] "_qs + e.text; };
        if (statement) {
            t.events.append(event("q", Kind::interviewer, 0, *statement));
            t.statement = entry(t.events.last());
        }
        for (qsizetype i = 1; i <= count; ++i) {
            t.events.append(event(u"c%1"_qs.arg(i, 5, 10, QChar(u'0')), Kind::candidate, double(i) * 9,
                u"We must keep %1 replicas in every zone, and the hot shards get their own pool of readers."_qs.arg(
                    i % 7 + 2)));
            t.others.append(entry(t.events.last()));
        }
        const qint64 written = utf8Length(t.whole().join(u"\n\n"_qs));
        if (count > 0 && bytes > written) {
            const ContextEvent &last = t.events.last();
            t.events.last() = event(last.id, last.kind, last.time, last.text + QString(bytes - written, u'z'));
            t.others.last() = entry(t.events.last());
        }
        return t;
    };
    const auto omission = [](qsizetype count) {
        return u"[%1 older %2 left out for length]"_qs.arg(count).arg(count == 1 ? u"entry"_qs : u"entries"_qs);
    };
    // The statement, the line for the entries left out and the newest `kept` others.
    const auto held = [&](const Task &t, qsizetype kept) {
        QStringList parts;
        if (t.statement)
            parts.append(*t.statement);
        parts.append(omission(t.others.size() - kept));
        parts.append(t.others.mid(t.others.size() - kept));
        return parts.join(u"\n\n"_qs);
    };
    // The most of the others that can go, found by trying each count.
    const auto leftOutToFit = [&](const Task &t) {
        qsizetype kept = 0;
        while (kept < t.others.size() && ContextTokens::estimate(held(t, kept + 1)) <= bound)
            ++kept;
        return t.others.size() - kept;
    };

    struct Case {
        const char *name;
        Task task;
        // Entries of the others left out; none means the evidence is written whole.
        std::optional<qsizetype> leftOut;
    };
    const QString statement = u"Design a news feed for a few hundred million users and a busy home timeline"_qs;
    const Task far = task(statement, 2000, 0);
    const QList<Case> cases {
        {"at the bound", task(statement, 150, wholeBytes), std::nullopt},
        {"one byte past it: the oldest gives way", task(statement, 150, wholeBytes + 1), 1},
        {"without a statement", task(std::nullopt, 150, wholeBytes + 1), 1},
        {"far past it", far, leftOutToFit(far)},
        {"a statement larger than the bound", task(statement + QString(wholeBytes, u'.'), 3, 0), 3},
        {"a statement larger than the bound alone", task(statement + QString(wholeBytes, u'.'), 0, 0), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString evidence = ActiveTaskState(c.task.events, {}).evidence;
        if (!c.leftOut) {
            EXPECT_EQ(evidence, c.task.whole().join(u"\n\n"_qs));
            continue;
        }
        const qsizetype kept = c.task.others.size() - *c.leftOut;
        EXPECT_EQ(evidence, held(c.task, kept));
        // As many of the newest as fit: within the bound, unless the statement alone is past it,
        // and one more would not fit.
        const qint64 statementCost = c.task.statement ? ContextTokens::estimate(*c.task.statement) : 0;
        if (statementCost <= bound) {
            EXPECT_LE(ContextTokens::estimate(evidence), bound);
        }
        EXPECT_GT(ContextTokens::estimate(held(c.task, kept + 1)), bound);
    }

    // The block the builder sends is held to the bound with its lead.
    SessionContextStore store;
    for (const ContextEvent &e : far.events)
        store.upsert(e);
    store.upsert(event("now", Kind::interviewer, 99999, "And how would you page through it?"));
    const ContextEnvelope envelope = ContextBuilder::build(
        store, Settings {}, {}, QStringLiteral("the trigger"), ContextWorkload::interpret, false, std::nullopt);
    const ContextSection *block = findSection(envelope, QStringLiteral("active-task"));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->text.startsWith(
        u"Earlier task evidence. Preserve unresolved constraints, corrections and uncertainty; conflicts require "
        "clarification:\n"_qs
        + far.statement.value() + u"\n\n["_qs));
    EXPECT_LE(ContextTokens::estimate(block->text), bound);
    EXPECT_TRUE(block->isProtected);
}

class ContextBuilderBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.company = QStringLiteral("Acme");
        settings.role = QStringLiteral("SRE");
        settings.interviewType = QStringLiteral("System design");
        settings.jobDescription = QStringLiteral("Run things");
    }

    ContextEnvelope build(ContextWorkload workload = ContextWorkload::interpret, bool compacted = false,
        const std::optional<PersonalRetrieval> &personal = std::nullopt) const
    {
        return ContextBuilder::build(
            store, settings, knowledge, QStringLiteral("the trigger"), workload, compacted, personal);
    }

    SessionContextStore store;
    Settings settings;
    QList<KnowledgeItem> knowledge;
};

TEST_F(ContextBuilderBuild, BriefAndActiveTaskComeFirst)
{
    store.upsert(event("old", Kind::interviewer, 0, "Design a queue with 3 consumers"));
    store.upsert(event("now", Kind::interviewer, 500, "Let us go deeper"));
    const ContextEnvelope envelope = build();
    ASSERT_GE(envelope.sections().size(), 2);
    EXPECT_EQ(envelope.sections()[0],
        (ContextSection {"brief",
            "Session brief (not personal experience):\nCompany: Acme\nRole: SRE\nType: System design\n"
            "JD: Run things\nTrigger: the trigger",
            1000, true, std::nullopt}));
    EXPECT_EQ(envelope.sections()[1],
        (ContextSection {"active-task",
            "Earlier task evidence. Preserve unresolved constraints, corrections and uncertainty; "
            "conflicts require clarification:\n[source=old, interviewer, 00:00] Design a queue with 3 consumers",
            950, true, std::nullopt}));
}

TEST_F(ContextBuilderBuild, EventsAreRankedByOverlapAndPosition)
{
    // The last speech turns and the newest screen read set the focus.
    store.upsert(event("e0", Kind::screen, 0, "alpha bravo charlie delta"));
    store.upsert(event("e1", Kind::interviewer, 1, "unrelated words only"));
    store.upsert(event("e2", Kind::candidate, 2, "alpha bravo charlie echo"));
    for (int i = 3; i <= 7; ++i)
        store.upsert(event(QStringLiteral("ai%1").arg(i), Kind::ai, i, QStringLiteral("answer %1").arg(i)));
    store.upsert(event("cand", Kind::candidate, 498, "sure"));
    store.upsert(event("now", Kind::interviewer, 500, "alpha"));
    const ContextEnvelope envelope = build();

    struct Expected {
        const char *id;
        qint64 priority;
        bool pinned;
    };
    // Unpinned: 100 + 3 × overlap + ⌊50 × position / 10⌋.
    const QList<Expected> expected {
        {"e0", 900, true}, // the newest screen read
        {"e1", 100 + 3 * 3 + 5, false},
        {"e2", 100 + 3 * 4 + 10, false},
        {"ai3", 100 + 0 + 15, false}, // an older answer without overlap, not covered, so kept
        {"ai4", 900, true},
        {"ai5", 900, true},
        {"ai6", 900, true},
        {"ai7", 900, true},
        {"cand", 900, true},
        {"now", 900, true},
    };
    ASSERT_EQ(sectionIDs(envelope).mid(2),
        (QStringList {"e0", "e1", "e2", "ai3", "ai4", "ai5", "ai6", "ai7", "cand", "now"}));
    for (const Expected &e : expected) {
        const ContextSection *section = findSection(envelope, e.id);
        EXPECT_EQ(section->priority, e.priority) << e.id;
        EXPECT_EQ(section->isProtected, e.pinned) << e.id;
        EXPECT_FALSE(section->knowledgeID) << e.id;
    }
    EXPECT_EQ(findSection(envelope, "e2")->text, store.events()[2].rendered());
}

TEST_F(ContextBuilderBuild, HistoryExtractsReplaceCoveredEventsWhenInUse)
{
    store.upsert(event("two", Kind::interviewer, 0, "alpha bravo"));
    store.upsert(event("three", Kind::interviewer, 1, "alpha bravo charlie"));
    store.upsert(event("now", Kind::interviewer, 500, "alpha bravo charlie delta"));
    store.upsert(event("me", Kind::candidate, 501, "zulu"));
    const ContextMemory memory {newUuid(), {{"two", {}}, {"three", {}}}, QStringLiteral("alpha delta kilo"), 1};
    store = SessionContextStore(store.sessionID(), store.summaryVersion(), store.events(), {memory});

    // Below the soft limit and not compacted: no extract, nothing counts as covered.
    ContextEnvelope envelope = build(ContextWorkload::interpret, false);
    EXPECT_FALSE(findSection(envelope, "memory:" + uuidUpper(memory.id)));
    EXPECT_TRUE(findSection(envelope, "two"));

    envelope = build(ContextWorkload::interpret, true);
    const ContextSection *extract = findSection(envelope, "memory:" + uuidUpper(memory.id));
    ASSERT_TRUE(extract);
    EXPECT_EQ(*extract,
        (ContextSection {"memory:" + uuidUpper(memory.id), "Historical evidence extracts:\nalpha delta kilo", 300 + 2,
            false, std::nullopt}));
    EXPECT_FALSE(findSection(envelope, "two")) << "covered with two focus words";
    EXPECT_TRUE(findSection(envelope, "three")) << "covered with three focus words";
    EXPECT_EQ(sectionIDs(envelope).indexOf("memory:" + uuidUpper(memory.id)), 2) << "extracts precede events";

    // At the workload's soft limit the extracts are used without being asked for.
    store.upsert(event("pad", Kind::ai, 2, QString(3 * softLimit(ContextWorkload::verify), u'.')));
    ASSERT_GE(store.estimatedRawTokens(), softLimit(ContextWorkload::verify));
    ASSERT_LT(store.estimatedRawTokens(), softLimit(ContextWorkload::generate));
    EXPECT_TRUE(findSection(build(ContextWorkload::verify, false), "memory:" + uuidUpper(memory.id)));
    EXPECT_FALSE(findSection(build(ContextWorkload::generate, false), "memory:" + uuidUpper(memory.id)));
}

TEST_F(ContextBuilderBuild, ResumeAndPersonalMaterialByWorkload)
{
    store.upsert(event("now", Kind::interviewer, 1, "Tell me about the billing migration"));
    KnowledgeItem resume = item("CV", "Ten years of billing", QStringLiteral("resume"));
    KnowledgeItem otherResume = item("Old CV", "billing billing", QStringLiteral("resume"));
    KnowledgeItem story = item("Billing migration", "We moved billing\nin two weeks", QStringLiteral("story"));
    KnowledgeItem unselected = item("Billing", "billing migration");
    unselected.selected = false;
    knowledge = {otherResume, resume, story, unselected};
    settings.selectedResumeID = resume.id;
    const QString resumeID = uuidUpper(resume.id);
    const QString storyID = uuidUpper(story.id);

    const ContextEnvelope generate = build(ContextWorkload::generate);
    EXPECT_EQ(
        sectionIDs(generate), (QStringList {"brief", "now", "resume:" + resumeID, "knowledge:" + storyID + ":0"}));
    EXPECT_EQ(*findSection(generate, "resume:" + resumeID),
        (ContextSection {"resume:" + resumeID,
            "Selected resume [" + resumeID
                + "] CV\nFactual background for this conversation only. "
                  "Use only explicitly stated facts; this is not a detailed behavioral story. Do not invent "
                  "incidents or infer missing responsibilities or results. Do not mention this background "
                  "for unrelated technical questions.\nTen years of billing",
            850, true, resumeID}));
    // Focus: tell, about... ∩ header "billing migration" and the chunk's words.
    EXPECT_EQ(*findSection(generate, "knowledge:" + storyID + ":0"),
        (ContextSection {"knowledge:" + storyID + ":0",
            "Personal material [" + storyID + "] Billing migration, chunk 1/1:\nWe moved billing\nin two weeks",
            600 + 2, false, storyID}));
    EXPECT_EQ(sectionIDs(build(ContextWorkload::insights)), sectionIDs(generate));

    // Other workloads get neither resume nor chunks, but do get a retrieval's sections;
    // a section quoting a resume or an ineligible item is dropped.
    const PersonalRetrieval personal {{
                                          {"p:story", "story excerpt", 700, false, storyID},
                                          {"p:resume", "resume excerpt", 700, false, resumeID},
                                          {"p:unselected", "x", 700, false, uuidUpper(unselected.id)},
                                          {"p:free", "no item", 10, true, std::nullopt},
                                      },
        {story.id}, "detail"};
    EXPECT_EQ(sectionIDs(build(ContextWorkload::interpret)), (QStringList {"brief", "now"}));
    EXPECT_EQ(sectionIDs(build(ContextWorkload::interpret, false, personal)),
        (QStringList {"brief", "now", "p:story", "p:free"}));
    // With a retrieval even generate builds no chunks.
    EXPECT_EQ(sectionIDs(build(ContextWorkload::generate, false, personal)),
        (QStringList {"brief", "now", "resume:" + resumeID, "p:story", "p:free"}));

    // A resume with an empty body gives no block; without a chosen resume none is used.
    knowledge[1].body.clear();
    EXPECT_FALSE(findSection(build(ContextWorkload::generate), "resume:" + resumeID));
}

TEST_F(ContextBuilderBuild, KnowledgeChunksAroundTheBestMatches)
{
    store.upsert(event("now", Kind::interviewer, 1, "How did the kafka rollout go? Any outage?"));
    // Every 6000-letter line is a chunk of its own.
    auto bodyOf = [](QStringList lines) {
        for (QString &line : lines)
            line += u' ' + QString(6000, u'z');
        return lines.join(u'\n');
    };
    KnowledgeItem tagged = item("Kafka", bodyOf({"a", "b", "c", "d", "e", "f"}));
    KnowledgeItem scored = item("Notes", bodyOf({"one", "two outage", "three", "four", "five rollout outage", "six"}));
    scored.tags = QStringList {"misc"};
    scored.relatedQuestions = QStringList {"what went wrong"};
    knowledge = {tagged, scored};

    const ContextEnvelope envelope = build(ContextWorkload::generate);
    const QString taggedID = uuidUpper(tagged.id);
    const QString scoredID = uuidUpper(scored.id);
    // Equal scores everywhere: the first three chunks and the neighbour of the third.
    // Best chunks 4 (two words) and 1 (one): with neighbours 0 to 5.
    // The only turn is protected, so there is no active-task block.
    QStringList expected {"brief", "now"};
    for (int k : {0, 1, 2, 3})
        expected.append(QStringLiteral("knowledge:%1:%2").arg(taggedID).arg(k));
    for (int k : {0, 1, 2, 3, 4, 5})
        expected.append(QStringLiteral("knowledge:%1:%2").arg(scoredID).arg(k));
    EXPECT_EQ(sectionIDs(envelope), expected);
    EXPECT_EQ(findSection(envelope, QStringLiteral("knowledge:%1:3").arg(taggedID))->priority, 601);
    EXPECT_EQ(findSection(envelope, QStringLiteral("knowledge:%1:4").arg(scoredID))->priority, 602);
    EXPECT_EQ(findSection(envelope, QStringLiteral("knowledge:%1:0").arg(scoredID))->priority, 600);
    EXPECT_TRUE(findSection(envelope, QStringLiteral("knowledge:%1:5").arg(scoredID))
                    ->text.startsWith("Personal material [" + scoredID + "] Notes, chunk 6/6:\nsix z"));
    const ContextRendering rendering = envelope.render(std::nullopt);
    EXPECT_EQ(rendering.knowledgeIDs, (QSet<QString> {taggedID, scoredID}));
}

// The work a state's requests share is made once and kept with the copies of that state:
// after every kind of change the envelope is the one a store built afresh from the same
// parts gives, and a copy taken before the change still gives the envelope of its time.
TEST_F(ContextBuilderBuild, SharedWorkFollowsEveryChangeOfTheMemory)
{
    const QUuid session = newUuid();
    const auto afresh = [&](const SessionContextStore &from) {
        return ContextBuilder::build(
            SessionContextStore(from.sessionID(), from.summaryVersion(), from.events(), from.memories()), settings,
            knowledge, QStringLiteral("the trigger"), ContextWorkload::interpret, true, std::nullopt);
    };
    store = SessionContextStore(session, 0,
        {event("speech:q", Kind::interviewer, 0, "Design a cache for 10 regions"),
            event("speech:a", Kind::candidate, 10, "I would shard the cache by region"),
            event("screen:1", Kind::screen, 20, "def cache(region): return shards[region]")},
        {});

    struct Step {
        const char *name;
        std::function<void(SessionContextStore &)> change;
    };
    const QList<Step> steps {
        {"a new turn moves the focus and the protection",
            [](SessionContextStore &s) {
                s.upsert(event("speech:q2", Kind::interviewer, 300, "Moving on: how would you evict shards?"));
            }},
        {"a revised turn",
            [](SessionContextStore &s) {
                s.upsert(event("speech:a", Kind::candidate, 10, "I would never shard the cache by tenant"));
            }},
        {"a turn that is no longer final",
            [](SessionContextStore &s) {
                s.upsert(event("speech:q2", Kind::interviewer, 300, "Moving on: how would you evict", false));
            }},
        {"an answer shown",
            [](SessionContextStore &s) { s.upsert(event("ai:1", Kind::ai, 310, "Use LRU per shard")); }},
        {"a summary committed",
            [](SessionContextStore &s) {
                // Long, plain turns: a summary keeps only their quotes.
                for (int i = 0; i < 6; ++i)
                    s.upsert(event(QStringLiteral("speech:old%1").arg(i), Kind::candidate, 30 + i,
                        QStringLiteral("Old point %1 about shards and the cache. ").arg(QChar(u'a' + i)).repeated(40)));
                const std::optional<CompactionBatch> batch = s.batch(true);
                ASSERT_TRUE(batch.has_value());
                SummaryDraft draft;
                for (const ContextEvent &e : batch->events)
                    draft.entries.append(SummaryQuote {e.id, {e.text.left(9)}});
                const auto committed = s.commit(draft, *batch);
                ASSERT_TRUE(committed.has_value() && *committed);
            }},
    };
    for (const Step &step : steps) {
        const SessionContextStore before = store;
        const ContextEnvelope envelopeBefore = afresh(before);
        ASSERT_EQ(build(ContextWorkload::interpret, true), envelopeBefore) << step.name;
        step.change(store);
        EXPECT_EQ(build(ContextWorkload::interpret, true), afresh(store)) << step.name;
        EXPECT_NE(afresh(store), envelopeBefore) << step.name;
        EXPECT_EQ(ContextBuilder::build(before, settings, knowledge, QStringLiteral("the trigger"),
                      ContextWorkload::interpret, true, std::nullopt),
            envelopeBefore)
            << step.name;
    }

    // Without screen evidence: the copy drops the screen read, and so does its context.
    const SessionContextStore screenless = store.withoutScreenEvidence();
    EXPECT_EQ(ContextBuilder::build(screenless, settings, knowledge, QStringLiteral("the trigger"),
                  ContextWorkload::interpret, true, std::nullopt),
        afresh(screenless));
    EXPECT_EQ(findSection(afresh(screenless), QStringLiteral("screen:1")), nullptr);
    // With none to drop, it is the same memory.
    EXPECT_EQ(screenless.withoutScreenEvidence(), screenless);
}

// A text's overlap with the focus is the number of focus words among its distinct words,
// however the words are spelled, repeated or written.
TEST(ContextBuilder, FocusOverlapCountsDistinctSharedWords)
{
    const QString focusText = QStringLiteral("Design the RATE limiter; rate limits per API key 10k 限流器设计");
    const FocusWords focus(focusText);
    const QSet<QString> focusWords = ContextBuilder::words(focusText);
    const QStringList texts {
        QStringLiteral("rate rate RATE limiter"),
        QStringLiteral("the and with"),
        QStringLiteral("api-key, per-api KEY"),
        QStringLiteral("限流 is 流器 and 器设"),
        QStringLiteral("10k requests"),
        QStringLiteral("désign limités"),
        QString(),
    };
    for (const QString &text : texts) {
        const QSet<QString> words = ContextBuilder::words(text);
        const qint64 expected = QSet<QString>(words).intersect(focusWords).size();
        EXPECT_EQ(focus.overlap(text), expected) << text.toStdString();
        QStringList distinct = words.values();
        QList<quint64> keys;
        for (const QString &word : std::as_const(distinct))
            keys.append(ContextWords::key(word));
        EXPECT_EQ(focus.overlap(distinct, keys), expected) << text.toStdString();
    }
    EXPECT_EQ(FocusWords().overlap(QStringLiteral("rate limiter")), 0);
}

} // namespace context_builder_test
