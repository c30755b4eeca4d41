/*
 * Keeps the debug window's trace. Request events append entries, and reply or failure events fill
 * in the entry with the same id. Decision records append, or fold into the last entry when both
 * carry the same coalescing key. Each change redoes that entry's size in m_entryBytes, which stays
 * index for index with m_entries. It then trims from the oldest end until both limits hold,
 * counting every entry dropped. Long fields are clipped on a UTF-8 boundary first. Journal events
 * go through replay, and mergeHistory lays live entries over such a replayed store.
 */
#include "core/diagnostics/DebugTraceStore.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/journal/ReviewEvent.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brivane {

namespace {

const QString separator = QStringLiteral(" · ");
const QString truncationNotice = QStringLiteral("\n[Debug display truncated; the actual model payload was not changed.]");

// The start of the last character of `bytes` when that character is cut short, else the
// size: UTF-8 text cut after `bytes.size()` bytes.
qsizetype completeUtf8(QByteArrayView bytes)
{
    qsizetype lead = bytes.size();
    // A character is at most four bytes: look back over at most three continuation bytes.
    while (lead > 0 && bytes.size() - lead < 3 && (static_cast<uchar>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    // An empty view, or up to three bytes that are all continuation bytes, has no lead byte to
    // judge, so the whole size is kept.
    if (lead == 0)
        return bytes.size();
    const uchar first = static_cast<uchar>(bytes[lead - 1]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    // Example: bytes 61 E2 82 (size 3). The loop stops with lead 2, and first is E2, so length is
    // 3. Only 2 bytes remain from index 1, so 1 is returned and the partial character goes. With
    // 61 E2 82 AC the full size 4 is returned.
    return bytes.size() - (lead - 1) < length ? lead - 1 : bytes.size();
}

// The workload's raw value with its first letter raised, then the endpoint: an empty path titles
// the responses call, any other path a token count.
QString modelTitle(const ModelTraceEvent &event)
{
    QString workload = rawValue(event.workload);
    if (!workload.isEmpty())
        workload[0] = workload[0].toUpper();
    return workload + separator + (event.path.isEmpty() ? QStringLiteral("Responses") : QStringLiteral("Token count"));
}

std::optional<QUuid> parsedUuid(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return parseUuid(*text);
}

} // namespace

// The field limit reads the already clamped m_maxBytes, which is declared before it. Example:
// maxBytes 100 becomes 256, and the field limit is min(64, 128) = 64.
DebugTraceStore::DebugTraceStore(qint64 maxEntries, qint64 maxBytes, qint64 maxFieldBytes)
    : m_maxEntries(std::max<qint64>(maxEntries, 1))
    , m_maxBytes(std::max<qint64>(maxBytes, 256))
    , m_maxFieldBytes(std::min(m_maxBytes / 4, std::max<qint64>(maxFieldBytes, 128)))
{
}

qint64 DebugTraceStore::entryBytes(const DebugTraceEntry &entry)
{
    // Only detail, request and response count toward the byte limit; titles, statuses and the
    // other fields are not measured.
    return utf8Length(entry.detail) + (entry.request ? utf8Length(*entry.request) : 0)
        + (entry.response ? utf8Length(*entry.response) : 0);
}

qint64 DebugTraceStore::retainedBytes() const
{
    // Summed afresh on each call, linear in the entry count.
    return std::accumulate(m_entryBytes.begin(), m_entryBytes.end(), qint64(0));
}

QString DebugTraceStore::clip(const QString &text) const
{
    if (utf8Length(text) <= m_maxFieldBytes)
        return text;
    // The notice takes 69 bytes with its line break; 3 more leave room for one replacement
    // character where the cut splits a character.
    const qint64 keep = std::max<qint64>(m_maxFieldBytes - 69 - 3, 0);
    // Example: a 128-byte field limit keeps at most 56 bytes. With a 3-byte replacement character
    // and the notice, the result is at most 128 bytes.
    const QByteArray bytes = text.toUtf8().left(keep);
    const qsizetype whole = completeUtf8(bytes);
    QString clipped = QString::fromUtf8(bytes.left(whole));
    // A cut inside a character drops its partial bytes and marks the spot with U+FFFD.
    if (whole < bytes.size())
        clipped += QChar::ReplacementCharacter;
    return clipped + truncationNotice;
}

void DebugTraceStore::trim()
{
    qint64 retained = retainedBytes();
    // Drops the oldest entry while either limit is exceeded, and stops once both hold or the store
    // is empty.
    while (!m_entries.isEmpty() && (m_entries.size() > m_maxEntries || retained > m_maxBytes)) {
        // The running total is lowered by each removed size, so the sum is taken once per trim.
        retained -= m_entryBytes.front();
        m_entries.removeFirst();
        m_entryBytes.erase(m_entryBytes.begin());
        ++m_dropped;
    }
}

void DebugTraceStore::append(DebugTraceEntry entry)
{
    // The size goes in alongside the entry so both lists keep the same length.
    m_entryBytes.push_back(entryBytes(entry));
    m_entries.append(std::move(entry));
    trim();
}

void DebugTraceStore::record(const QString &title, const QString &status, const QString &detail,
                             std::optional<QUuid> groupID, std::optional<QString> coalescingKey, QUuid id,
                             const QDateTime &time)
{
    const QString clipped = clip(detail);
    // Only the newest entry can absorb a record, and only when this record's key is set and equal
    // to that entry's. An entry in between starts a new row.
    if (coalescingKey && !m_entries.isEmpty() && m_entries.last().coalescingKey == coalescingKey) {
        DebugTraceEntry &last = m_entries.last();
        last.time = time;
        last.detail = clipped;
        last.status = status;
        last.repeats += 1;
        // The new detail changes the folded entry's size, so it is measured again and the limits
        // rechecked.
        m_entryBytes.back() = entryBytes(last);
        trim();
        return;
    }
    DebugTraceEntry entry;
    entry.id = id;
    entry.time = time;
    entry.groupID = groupID;
    entry.title = title;
    entry.status = status;
    entry.detail = clipped;
    entry.coalescingKey = std::move(coalescingKey);
    append(std::move(entry));
}

void DebugTraceStore::receive(const ModelTraceEvent &event, const QDateTime &time, bool retainOrphanResponse)
{
    if (event.phase == ModelTraceEvent::Phase::request) {
        DebugTraceEntry entry;
        entry.id = event.id;
        entry.time = time;
        entry.groupID = event.groupID;
        entry.title = modelTitle(event);
        entry.status = QStringLiteral("Sending");
        // The path is appended to the endpoint, so an empty path names the responses call itself.
        entry.detail = QStringLiteral("POST /v1/responses") + event.path
            + QStringLiteral("\nRequest body only; authentication headers are never recorded.");
        entry.request = clip(event.body);
        entry.requestPath = event.path;
        append(std::move(entry));
        return;
    }

    // A reply finds its request by id, searching from the oldest. A request already trimmed away
    // counts as unknown.
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const DebugTraceEntry &entry) { return entry.id == event.id; });
    if (found == m_entries.end()) {
        if (!retainOrphanResponse)
            return;
        DebugTraceEntry orphan;
        orphan.id = event.id;
        orphan.time = time;
        orphan.groupID = event.groupID;
        orphan.title = modelTitle(event);
        orphan.status = QStringLiteral("Receiving");
        orphan.detail = QStringLiteral("Request may be in the session history being loaded.");
        orphan.requestPath = event.path;
        // Size 0 keeps the two lists aligned until the real size is set below, once the response
        // is filled in.
        m_entryBytes.push_back(0);
        m_entries.append(std::move(orphan));
        // found held the old end; the new orphan is now the last entry.
        found = m_entries.end() - 1;
    }
    found->response = clip(event.body);
    found->elapsed = event.elapsed;
    if (event.phase == ModelTraceEvent::Phase::failure)
        found->status = QStringLiteral("Failed / cancelled");
    else
        found->status = QStringLiteral("HTTP ") + (event.statusCode ? QString::number(*event.statusCode) : QStringLiteral("?"));
    // The entry's offset in m_entries is its index in m_entryBytes.
    m_entryBytes[static_cast<std::size_t>(found - m_entries.begin())] = entryBytes(*found);
    trim();
}

void DebugTraceStore::stopRecording()
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        DebugTraceEntry &entry = m_entries[i];
        // A request with no response gets the note as its response and a new size. The added text
        // can push the store past its byte limit, hence the trim after the loop.
        if (entry.request && !entry.response) {
            entry.status = QStringLiteral("Recording stopped");
            entry.response = QStringLiteral("Debug was closed before the response arrived. This does not cancel the "
                                            "model request; its later response will not be recorded.");
            m_entryBytes[static_cast<std::size_t>(i)] = entryBytes(entry);
        }
    }
    trim();
}

void DebugTraceStore::clear()
{
    m_entries.clear();
    m_entryBytes.clear();
    m_dropped = 0;
}

void DebugTraceStore::mergeHistory(const DebugTraceStore &history)
{
    // The history's list becomes the base; the live entries are then folded in one by one.
    const QList<DebugTraceEntry> live = std::exchange(m_entries, history.m_entries);
    m_dropped += history.m_dropped;
    for (const DebugTraceEntry &entry : live) {
        auto base = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const DebugTraceEntry &candidate) { return candidate.id == entry.id; });
        if (base == m_entries.end()) {
            m_entries.append(entry);
            continue;
        }
        // A live entry found in the history changes it only when it carries a response. Reply,
        // status and elapsed time replace the history's, and the request is taken only where the
        // history has none.
        if (entry.response) {
            base->response = entry.response;
            base->status = entry.status;
            base->elapsed = entry.elapsed;
            if (!base->request)
                base->request = entry.request;
        }
    }
    // The stable sort keeps history rows ahead of appended live rows that share a timestamp.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const DebugTraceEntry &a, const DebugTraceEntry &b) { return a.time < b.time; });
    // Sizes are rebuilt from scratch because the list was replaced and edited.
    m_entryBytes.clear();
    for (const DebugTraceEntry &entry : std::as_const(m_entries))
        m_entryBytes.push_back(entryBytes(entry));
    trim();
}

void DebugTraceStore::replay(const ReviewEvent &event, const QDateTime &startedAt)
{
    // An offset that is not finite, or that no date can hold, counts as none.
    const double offsetMs = event.observed_ms ? *event.observed_ms : event.time * 1000.0;
    constexpr double limitMs = 9.2e18; // below 2^63
    QDateTime time = startedAt;
    // observed_ms wins over time, which is in seconds. Example: time 2.5 with no observed_ms
    // places the entry 2500 ms after startedAt.
    if (std::isfinite(offsetMs) && std::abs(offsetMs) < limitMs) {
        if (const QDateTime moved = startedAt.addMSecs(std::llround(offsetMs)); moved.isValid())
            time = moved;
    }

    // A kind naming a trace phase is rebuilt as a ModelTraceEvent. A missing or unreadable request
    // id, or a first title part that is no known workload, drops the event.
    if (const auto phase = modelTracePhaseFromRaw(event.kind)) {
        const auto requestID = parsedUuid(event.requestID);
        if (!requestID)
            return;
        // The part after the separator, when present, becomes the path.
        const QStringList parts = event.title.split(separator);
        const auto workload = contextWorkloadFromRaw(parts.first());
        if (!workload)
            return;
        ModelTraceEvent trace{
            .id = *requestID,
            .groupID = parsedUuid(event.groupID),
            .workload = *workload,
            .path = parts.size() > 1 ? parts.at(1) : QString(),
            .phase = *phase,
            .body = event.body,
            .statusCode = event.status_code,
            .elapsed = event.duration_ms ? std::optional<double>(*event.duration_ms / 1000.0) : std::nullopt,
        };
        // Orphans are not retained here, so a replayed reply whose request is not in this store is
        // dropped.
        receive(trace, time, false);
        return;
    }
    if (event.kind == QStringLiteral("decision")) {
        // The first title part is the title; the rest, rejoined with the separator, is the status.
        // An id that does not parse gets a fresh one.
        QStringList parts = event.title.split(separator);
        const QString title = parts.takeFirst();
        record(title, parts.join(separator), event.body, parsedUuid(event.groupID), std::nullopt,
               parseUuid(event.id).value_or(newUuid()), time);
    }
}

} // namespace brivane
