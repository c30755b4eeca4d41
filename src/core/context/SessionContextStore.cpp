/*
 * Keeps a session's events in time-then-id order, with index-aligned facts, a running token
 * estimate and the summary memories that cover older events. Recorded segments and answers go
 * through upsert, which replaces a revised event, drops memories whose recorded hash no longer
 * matches and resets the lazily built basis. batch picks events for compaction. commit checks a
 * draft against that batch and the store, adds a memory and bumps the summary version so that
 * older batches are refused.
 */
#include "core/context/SessionContextStore.h"

#include "core/context/ContextText.h"
#include "core/foundation/TextUnits.h"
#include "core/model/TextPolicy.h"
#include "core/modelservice/ContextTokens.h"

#include <QHash>

#include <algorithm>
#include <mutex>

namespace brivane {

namespace {

bool storeOrder(const ContextEvent &a, const ContextEvent &b)
{
    // Ties on time fall back to id, so the order is total and the insertion point is
    // deterministic.
    if (a.time != b.time)
        return a.time < b.time;
    return a.id < b.id;
}

qint64 renderedEstimate(const ContextEventFacts &facts)
{
    return ContextTokens::estimate(facts.renderedSize);
}

const QString quoteSeparator = QStringLiteral("\n[\u2026]\n");

} // namespace

// Built at most once per cache through call_once. Replacing the cache pointer discards the basis
// for later calls, while earlier holders keep theirs.
struct SessionContextStore::BasisCache {
    std::once_flag once;
    std::shared_ptr<const ContextBasis> basis;
};

SessionContextStore::SessionContextStore(
    QUuid sessionID, qint64 summaryVersion, QList<ContextEvent> events, QList<ContextMemory> memories)
    : m_sessionID(sessionID)
    , m_summaryVersion(summaryVersion)
    , m_memories(std::move(memories))
{
    // One event per id, the later one kept, as upsert() would leave it.
    QSet<QString> seen;
    // Walking from the back keeps each id's last occurrence, and prepend keeps the survivors in
    // input order. Example: ids a, b, a leave b, then the second a.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (seen.contains(it->id))
            continue;
        seen.insert(it->id);
        m_events.prepend(*it);
    }
    std::stable_sort(m_events.begin(), m_events.end(), storeOrder);
    // Facts are computed after sorting, so m_facts lines up with m_events by index.
    m_facts.reserve(m_events.size());
    for (const ContextEvent &event : std::as_const(m_events)) {
        m_facts.append(ContextEventFacts::of(event));
        m_estimatedRawTokens += renderedEstimate(m_facts.constLast());
    }
}

// Takes events and facts as already aligned and ordered, as withoutScreenEvidence supplies them;
// only the token total is rebuilt.
SessionContextStore::SessionContextStore(QUuid sessionID, qint64 summaryVersion, QList<ContextEvent> events,
    QList<ContextEventFacts> facts, QList<ContextMemory> memories)
    : m_sessionID(sessionID)
    , m_summaryVersion(summaryVersion)
    , m_events(std::move(events))
    , m_facts(std::move(facts))
    , m_memories(std::move(memories))
{
    for (const ContextEventFacts &known : std::as_const(m_facts))
        m_estimatedRawTokens += renderedEstimate(known);
}

const ContextEvent *SessionContextStore::find(const QString &id) const
{
    for (const ContextEvent &event : m_events) {
        if (event.id == id)
            return &event;
    }
    return nullptr;
}

void SessionContextStore::upsert(const ContextEvent &event)
{
    // Ids are unique; a revised event is mostly among the newest.
    const auto existing
        = std::find_if(m_events.crbegin(), m_events.crend(), [&](const ContextEvent &e) { return e.id == event.id; });
    if (existing != m_events.crend()) {
        // An identical event changes nothing, so the basis and memories survive a repeated record.
        if (*existing == event)
            return;
        // Turns the reverse iterator into a forward index. Example: with 3 events, crbegin gives 3
        // − 0 − 1 = 2, the last index.
        const qsizetype index = m_events.crend() - existing - 1;
        m_estimatedRawTokens -= renderedEstimate(m_facts[index]);
        m_events.removeAt(index);
        m_facts.removeAt(index);
        const QString newHash = event.hash();
        // A memory covering this event is dropped when its recorded hash differs from the revised
        // event's hash.
        m_memories.removeIf([&](const ContextMemory &memory) {
            const auto source = memory.sources.constFind(event.id);
            return source != memory.sources.cend() && *source != newHash;
        });
    }
    // So the order is total; events mostly arrive last.
    m_basis = freshBasis();
    // upper_bound places the event after any that order equal to it; an event newer than all
    // others goes to the end.
    const qsizetype at = std::upper_bound(m_events.cbegin(), m_events.cend(), event, storeOrder) - m_events.cbegin();
    ContextEventFacts facts = ContextEventFacts::of(event);
    m_estimatedRawTokens += renderedEstimate(facts);
    m_events.insert(at, event);
    m_facts.insert(at, std::move(facts));
}

void SessionContextStore::record(const Transcript &segment)
{
    // The "speech:" prefix keeps transcript ids apart from answer ids, and re-recording a segment
    // replaces it. Any speaker other than the interviewer is filed as candidate.
    upsert(ContextEvent {
        QStringLiteral("speech:") + segment.id,
        segment.speaker == Speaker::interviewer ? ContextEvent::Kind::interviewer : ContextEvent::Kind::candidate,
        segment.time,
        segment.text,
        segment.isFinal,
    });
}

void SessionContextStore::record(const PromptEntry &answer)
{
    // The text is kind, title, bullets, body and then each section's title and content, one per
    // line. Answers are always stored as finalized.
    QStringList lines {answer.kind, answer.title};
    lines.append(answer.bullets);
    lines.append(answer.body);
    if (answer.sections) {
        for (const AnswerSection &section : *answer.sections)
            lines.append(section.title + u'\n' + section.content);
    }
    upsert(ContextEvent {
        QStringLiteral("ai:") + uuidUpper(answer.id),
        ContextEvent::Kind::ai,
        answer.time,
        lines.join(u'\n'),
        true,
    });
}

QSet<QString> SessionContextStore::protectedIDs() const
{
    QSet<QString> ids;
    if (m_events.isEmpty())
        return ids;

    double latest = m_events.first().time;
    for (const ContextEvent &event : m_events)
        latest = std::max(latest, event.time);
    // The window counts back recentSpeechSeconds from the newest event of any kind.
    const double cutoff = latest - recentSpeechSeconds;

    for (const ContextEvent &event : m_events) {
        // Speech inside the window is protected, and so is any unfinalized speech regardless of
        // age.
        if (isSpeech(event.kind) && (event.time >= cutoff || !event.finalized))
            ids.insert(event.id);
    }

    bool interviewerFound = false;
    bool screenFound = false;
    bool candidateFound = false;
    // Newest first, this also protects the latest interviewer turn that is not a bare
    // acknowledgment, the latest screen read and the latest candidate turn; answers are never
    // protected here.
    for (auto it = m_events.crbegin(); it != m_events.crend(); ++it) {
        switch (it->kind) {
        case ContextEvent::Kind::interviewer:
            if (!interviewerFound && !TextPolicy::isAcknowledgment(it->text)) {
                ids.insert(it->id);
                interviewerFound = true;
            }
            break;
        case ContextEvent::Kind::screen:
            if (!screenFound) {
                ids.insert(it->id);
                screenFound = true;
            }
            break;
        case ContextEvent::Kind::candidate:
            if (!candidateFound) {
                ids.insert(it->id);
                candidateFound = true;
            }
            break;
        case ContextEvent::Kind::ai:
            break;
        }
        if (interviewerFound && screenFound && candidateFound)
            break;
    }
    return ids;
}

std::shared_ptr<const ContextBasis> SessionContextStore::basis() const
{
    // call_once lets concurrent callers on the same cache build the basis once and share it.
    std::call_once(m_basis->once, [this] {
        m_basis->basis = std::make_shared<const ContextBasis>(ContextBasis::of(m_events, m_facts, protectedIDs()));
    });
    return m_basis->basis;
}

std::shared_ptr<SessionContextStore::BasisCache> SessionContextStore::freshBasis()
{
    return std::make_shared<BasisCache>();
}

bool SessionContextStore::operator==(const SessionContextStore &other) const
{
    // m_basis is not compared, since it is derived from the compared state.
    return m_sessionID == other.m_sessionID && m_summaryVersion == other.m_summaryVersion && m_events == other.m_events
        && m_facts == other.m_facts && m_memories == other.m_memories
        && m_estimatedRawTokens == other.m_estimatedRawTokens;
}

QSet<QString> SessionContextStore::coveredEventIDs() const
{
    QSet<QString> covered;
    for (const ContextMemory &memory : m_memories) {
        for (auto it = memory.sources.cbegin(); it != memory.sources.cend(); ++it)
            covered.insert(it.key());
    }
    return covered;
}

std::optional<CompactionBatch> SessionContextStore::batch(bool force) const
{
    // Covered means named by any memory, whatever hash it recorded.
    const QSet<QString> protectedSet = protectedIDs();
    const QSet<QString> covered = coveredEventIDs();
    const qint64 trigger = force ? forcedBatchTrigger : batchTrigger;

    // The candidates in store order: the batch is their first run within the limits, once
    // all of them together reach the trigger. The walk ends as soon as both are known.
    QList<ContextEvent> selected;
    qint64 running = 0;
    bool full = false;
    qint64 total = 0;
    // The walk stops once the batch is full and the candidates' total has reached the trigger.
    for (qsizetype i = 0; i < m_events.size() && !(full && total >= trigger); ++i) {
        const ContextEvent &event = m_events[i];
        if (!event.finalized || event.kind == ContextEvent::Kind::ai || protectedSet.contains(event.id)
            || covered.contains(event.id))
            continue;
        const qint64 estimate = renderedEstimate(m_facts[i]);
        total += estimate;
        // An event over batchTokenLimit on its own still adds to total but is never taken. After
        // the batch is full, events only add to total. Example with a limit of 100: estimates 60,
        // 30 and 50 take the first two; 50 would make 140, so the batch is full and a later small
        // event is not added either.
        if (full || estimate > batchTokenLimit)
            continue;
        if (running + estimate > batchTokenLimit || selected.size() >= batchEventLimit) {
            full = true;
            continue;
        }
        selected.append(event);
        running += estimate;
    }
    // force only swaps in forcedBatchTrigger as the threshold.
    if (total < trigger || selected.isEmpty())
        return std::nullopt;
    return CompactionBatch {m_sessionID, m_summaryVersion, std::move(selected)};
}

std::expected<bool, ContextFailure> SessionContextStore::commit(const SummaryDraft &draft, const CompactionBatch &batch)
{
    // A batch from another session or an older summary version is declined with false rather than
    // an error.
    if (batch.sessionID != m_sessionID || batch.version != m_summaryVersion)
        return false;
    QHash<QString, QString> hashes; // batch event id → its current fingerprint
    for (const ContextEvent &event : batch.events) {
        const ContextEvent *stored = find(event.id);
        // Each batch event must still be stored, finalized and unchanged in hash; otherwise the
        // draft is declined without an error.
        if (!stored || !event.finalized)
            return false;
        const QString hash = event.hash();
        if (stored->hash() != hash)
            return false;
        hashes.insert(event.id, hash);
    }

    QSet<QString> batchIDs;
    for (const ContextEvent &event : batch.events)
        batchIDs.insert(event.id);
    QSet<QString> draftIDs;
    for (const SummaryQuote &entry : draft.entries)
        draftIDs.insert(entry.sourceID);
    // The draft must name each batch event exactly once, so a missing, extra or repeated entry is
    // an invalid summary.
    if (draftIDs != batchIDs || draft.entries.size() != batchIDs.size())
        return std::unexpected(ContextFailure::invalidSummary());

    QStringList blocks;
    blocks.reserve(batch.events.size());
    for (const ContextEvent &event : batch.events) {
        const auto entry = std::find_if(draft.entries.cbegin(), draft.entries.cend(),
            [&](const SummaryQuote &e) { return e.sourceID == event.id; });
        for (const QString &quote : entry->quotes) {
            // Every quote must be non-blank and appear verbatim in the event's text.
            if (quote.trimmed().isEmpty() || !event.text.contains(quote))
                return std::unexpected(ContextFailure::invalidSummary());
        }

        QStringList lines;
        // Quotes come first, then the constraint lines, or the whole text if it is short; each
        // line is kept once.
        for (const QString &line : entry->quotes + criticalLines(event.text, true)) {
            if (!lines.contains(line))
                lines.append(line);
        }
        // Back into the order of the source; a line not found there goes last.
        QList<std::pair<qsizetype, QString>> positioned;
        positioned.reserve(lines.size());
        for (const QString &line : lines) {
            const qsizetype at = event.text.indexOf(line);
            // The first occurrence gives the position. A line not found sorts after all found
            // lines, and the stable sort keeps ties in quote-first order.
            positioned.append({at < 0 ? event.text.size() + 1 : at, line});
        }
        std::stable_sort(
            positioned.begin(), positioned.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList ordered;
        for (const auto &[at, line] : positioned)
            ordered.append(line);

        blocks.append(QStringLiteral("[source=") + event.id + QStringLiteral(", ") + rawValue(event.kind)
            + QStringLiteral("]\n") + ordered.join(quoteSeparator));
    }

    const QString text = blocks.join(QStringLiteral("\n\n"));
    const qint64 textEstimate = ContextTokens::estimate(text);
    // The summary must estimate smaller than the batch's input and stay within summaryTokenLimit.
    if (textEstimate >= ContextTokens::estimate(batch.input()) || textEstimate > summaryTokenLimit)
        return std::unexpected(ContextFailure::invalidSummary());

    // Copying into a QMap orders the sources by id, so equal summaries compare equal.
    QMap<QString, QString> sources;
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it)
        sources.insert(it.key(), it.value());
    // The batch follows store order, so its last event has the latest time.
    m_memories.append(ContextMemory {newUuid(), std::move(sources), text, batch.events.last().time});
    ++m_summaryVersion;
    m_basis = freshBasis();
    return true;
}

SessionContextStore SessionContextStore::withoutScreenEvidence() const
{
    // Mostly there is nothing to remove: the copy is this state, its shared work included.
    if (std::none_of(m_events.cbegin(), m_events.cend(),
            [](const ContextEvent &event) { return event.kind == ContextEvent::Kind::screen; }))
        return *this;
    QList<ContextEvent> events;
    QList<ContextEventFacts> facts;
    QSet<QString> removed;
    for (qsizetype i = 0; i < m_events.size(); ++i) {
        const ContextEvent &event = m_events[i];
        if (event.kind == ContextEvent::Kind::screen) {
            removed.insert(event.id);
        } else {
            events.append(event);
            facts.append(m_facts[i]);
        }
    }
    QList<ContextMemory> memories;
    // A memory that covers any screen event is dropped whole.
    for (const ContextMemory &memory : m_memories) {
        const bool coversScreen = std::any_of(memory.sources.keyBegin(), memory.sources.keyEnd(),
            [&](const QString &id) { return removed.contains(id); });
        if (!coversScreen)
            memories.append(memory);
    }
    // The version carries over, so a batch made on this store is still checked against the copy by
    // id and hash.
    return SessionContextStore(m_sessionID, m_summaryVersion, std::move(events), std::move(facts), std::move(memories));
}

QStringList SessionContextStore::criticalLines(QStringView text, bool preserveShort)
{
    // With preserveShort set, a text of at most shortTextCharacters graphemes is kept whole as a
    // single line.
    if (preserveShort && graphemeCount(text) <= shortTextCharacters)
        return {text.toString()};
    QStringList kept;
    const QRegularExpression &constraint = ContextText::constraintExpression();
    for (const QStringView line : ContextText::lines(text)) {
        if (constraint.match(line).hasMatch())
            kept.append(line.toString());
    }
    return kept;
}

} // namespace brivane
