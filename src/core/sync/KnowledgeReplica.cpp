/*
 * Keeps an account's knowledge rows, each with a dirty and a selected flag, and merges changes
 * into them from three directions. edit applies the application's full item list, reconcile
 * applies the backend's full row list, and acknowledge applies the backend's reply to one upload.
 * Removing an item archives it with a stamp, and only reconcile drops entries. A conflicting local
 * change survives as a copy with a fresh id and no stamp, which marks it as never stored on the
 * backend.
 */
#include "core/sync/KnowledgeReplica.h"

#include "core/foundation/TextUnits.h"

#include <QSet>

namespace brivane {

namespace {

QString archiveStamp(const QDateTime &now)
{
    // The current time in UTC, in ISO 8601 form.
    return now.toUTC().toString(Qt::ISODate);
}

// Turns a record into a local copy that the backend has never seen.
void makeConflictCopy(CloudKnowledge &record, const QUuid &id)
{
    // A fresh id and no stamp, so the backend treats the copy as a new row.
    record.id = id;
    record.updated_at.reset();
    // The title is cut by graphemes before the suffix is added, so a long title cannot grow
    // without limit.
    record.title = graphemePrefix(record.title, KnowledgeReplica::conflictTitleCharacters)
        + QStringLiteral(" (Mac conflict copy)");
}

} // namespace

// Returns a pointer into entries, which an append or remove can invalidate.
SyncedKnowledge *KnowledgeReplica::find(const QUuid &id)
{
    for (SyncedKnowledge &entry : entries) {
        if (entry.id() == id)
            return &entry;
    }
    return nullptr;
}

// Unarchived entries in stored order, each carrying its selected flag.
QList<KnowledgeItem> KnowledgeReplica::active() const
{
    QList<KnowledgeItem> items;
    for (const SyncedKnowledge &entry : entries) {
        if (!entry.record.archived_at)
            items.append(entry.record.toItem(entry.selected));
    }
    return items;
}

// items is the complete list. Any unarchived entry it lacks is archived with one shared stamp and
// marked dirty.
void KnowledgeReplica::edit(const QList<KnowledgeItem> &items, const QDateTime &now)
{
    QSet<QUuid> listed;
    listed.reserve(items.size());
    for (const KnowledgeItem &item : items)
        listed.insert(item.id);

    const QString stamp = archiveStamp(now);
    for (SyncedKnowledge &entry : entries) {
        if (!entry.record.archived_at && !listed.contains(entry.id())) {
            entry.record.archived_at = stamp;
            entry.dirty = true;
        }
    }

    // Each listed item rebuilds its record but keeps the old stamp, so reconcile later compares
    // against the version this edit was made on. A relisted archived entry comes back unarchived,
    // since fromItem sets no archive time.
    for (const KnowledgeItem &item : items) {
        CloudKnowledge updated = CloudKnowledge::fromItem(item);
        if (SyncedKnowledge *entry = find(item.id)) {
            const CloudKnowledge old = entry->record;
            updated.updated_at = old.updated_at;
            entry->record = std::move(updated);
            // dirty is never cleared here. Toggling only selected leaves a clean entry clean,
            // while unarchiving makes it dirty.
            entry->dirty = entry->dirty || !old.sameContent(entry->record);
            entry->selected = item.selected;
        } else {
            entries.append(SyncedKnowledge {std::move(updated), true, item.selected});
        }
    }
}

// An unknown id is ignored.
void KnowledgeReplica::restore(const QUuid &id)
{
    if (SyncedKnowledge *entry = find(id)) {
        entry->record.archived_at.reset();
        entry->dirty = true;
    }
}

// Returns how many conflicts were found. Example: one clean row, one conflicting edit and one
// dirty entry the backend dropped give 2.
int KnowledgeReplica::reconcile(const QList<CloudKnowledge> &rows, const std::function<QUuid()> &makeId)
{
    int conflicts = 0;
    QSet<QUuid> rowIds;
    rowIds.reserve(rows.size());
    for (const CloudKnowledge &row : rows)
        rowIds.insert(row.id);

    for (const CloudKnowledge &row : rows) {
        SyncedKnowledge *entry = find(row.id);
        if (!entry) {
            // A row new to this side is added clean and selected.
            entries.append(SyncedKnowledge {row, false, true});
            continue;
        }
        const CloudKnowledge local = entry->record;
        // A clean entry, or a dirty one that already matches, takes the backend row and becomes
        // clean.
        if (!entry->dirty || local.sameContent(row)) {
            entry->record = row;
            entry->dirty = false;
            continue;
        }
        // A dirty entry whose edit was made on the backend's current version stays dirty, to be
        // uploaded.
        if (local.updated_at == row.updated_at)
            continue; // the local change was made on the backend's current version
        const bool selected = entry->selected;
        // A conflict. The backend row wins and the entry becomes clean. The local content, unless
        // it was archived, is kept as a copy.
        entry->record = row;
        entry->dirty = false;
        ++conflicts;
        if (!local.archived_at) {
            CloudKnowledge copy = local;
            makeConflictCopy(copy, makeId());
            entries.append(SyncedKnowledge {std::move(copy), true, selected}); // may move `entry`; not used after
        }
    }

    // The loop runs backwards so removeAt does not skip entries.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        SyncedKnowledge &entry = entries[i];
        // Entries never stored (no stamp) are skipped, because they still await upload.
        if (rowIds.contains(entry.id()) || !entry.record.updated_at)
            continue;
        // An entry stored on the backend but missing from the rows is dropped if it is clean or
        // archived. A dirty one becomes a conflict copy in place.
        if (!entry.dirty || entry.record.archived_at) {
            entries.removeAt(i);
            continue;
        }
        makeConflictCopy(entry.record, makeId());
        ++conflicts;
    }

    // Never-stored archived entries have nothing to send, so they are removed.
    entries.removeIf([](const SyncedKnowledge &entry) { return !entry.record.updated_at && entry.record.archived_at; });
    return conflicts;
}

void KnowledgeReplica::acknowledge(const CloudKnowledge &sent, const CloudKnowledge &saved)
{
    // An acknowledgement for an entry that no longer exists is ignored.
    SyncedKnowledge *entry = find(sent.id);
    if (!entry)
        return;
    // If the entry still matches what was sent, it takes the saved row and becomes clean. If it
    // changed while the upload was in flight, it stays dirty but adopts the saved stamp, so
    // reconcile treats the later edit as made on the current version.
    if (entry->record.sameContent(sent)) {
        entry->record = saved;
        entry->dirty = false;
    } else {
        entry->record.updated_at = saved.updated_at;
    }
}

QJsonObject KnowledgeReplica::toJson() const
{
    return QJsonObject {{QStringLiteral("entries"), json::fromList(entries, &SyncedKnowledge::toJson)}};
}

// Reads the entries list under the same key toJson writes.
JsonResult<KnowledgeReplica> KnowledgeReplica::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("KnowledgeReplica"));
    KnowledgeReplica replica;
    replica.entries = r.list(QStringLiteral("entries"), &SyncedKnowledge::fromJson);
    return r.finish(std::move(replica));
}

} // namespace brivane
