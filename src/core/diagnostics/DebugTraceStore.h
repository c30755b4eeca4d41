#pragma once

#include "core/diagnostics/DebugTraceEntry.h"
#include "core/diagnostics/ModelTraceEvent.h"

#include <QDateTime>
#include <QList>

#include <vector>

namespace brivane {

struct ReviewEvent;

// The bounded in-memory record of model requests, their replies and the live session's
// decision records, shown by the debug window. Oldest first. Bounded three ways: number of
// entries, retained bytes (UTF-8 of detail, request and response) and bytes of any one of
// those fields, which is clipped for display only.
class DebugTraceStore
{
public:
    // The limits of the live session's store and of the journal's snapshot.
    static constexpr qint64 standardMaxEntries = 150;
    static constexpr qint64 standardMaxBytes = 16'777'216;
    static constexpr qint64 standardMaxFieldBytes = 2'097'152;

    // Limits are clamped: at least 1 entry, at least 256 bytes, and a field limit of at
    // least 128 bytes but at most a quarter of the byte limit.
    DebugTraceStore(qint64 maxEntries = standardMaxEntries, qint64 maxBytes = standardMaxBytes,
                    qint64 maxFieldBytes = standardMaxFieldBytes);

    [[nodiscard]] const QList<DebugTraceEntry> &entries() const { return m_entries; }
    [[nodiscard]] qint64 dropped() const { return m_dropped; }
    [[nodiscard]] qint64 maxEntries() const { return m_maxEntries; }
    [[nodiscard]] qint64 maxBytes() const { return m_maxBytes; }
    [[nodiscard]] qint64 maxFieldBytes() const { return m_maxFieldBytes; }
    [[nodiscard]] qint64 retainedBytes() const;

    // A decision record. Folds into the last entry when both carry the same coalescing key.
    void record(const QString &title, const QString &status, const QString &detail, std::optional<QUuid> groupID,
                std::optional<QString> coalescingKey, QUuid id, const QDateTime &time);
    // A model event: a request adds an entry; a reply or failure completes the entry of its
    // request. A reply whose request is unknown is dropped unless orphans are retained.
    void receive(const ModelTraceEvent &event, const QDateTime &time, bool retainOrphanResponse);
    // Marks requests still waiting for a reply as no longer recorded.
    void stopRecording();
    void clear();
    // Makes `history` (replayed from the journal) the base and folds this store's entries
    // into it, ordered by time.
    void mergeHistory(const DebugTraceStore &history);
    // Adds what one journal event stands for: model traffic and decision records.
    void replay(const ReviewEvent &event, const QDateTime &startedAt);

private:
    [[nodiscard]] QString clip(const QString &text) const;
    void trim();
    // Adds an entry at the end and trims to the limits.
    void append(DebugTraceEntry entry);
    static qint64 entryBytes(const DebugTraceEntry &entry);

    QList<DebugTraceEntry> m_entries;
    // UTF-8 sizes of each entry's fields, kept beside the entries so trimming stays cheap.
    std::vector<qint64> m_entryBytes;
    qint64 m_dropped = 0;
    qint64 m_maxEntries;
    qint64 m_maxBytes;
    qint64 m_maxFieldBytes;
};

} // namespace brivane
