/*
 * Holds everything stored for one account and merges the service's complete lists into it.
 * reconcileHistory and reconcileReviews each take one full list. reconcileReviews also consults
 * interviews, so its result depends on the history as it stands when it runs. toJson and fromJson
 * write and read the replica file, with UUID sets written as sorted text arrays.
 */
#include "core/sync/AccountReplica.h"

#include <algorithm>

namespace brivane {

namespace {

QJsonArray uuidSet(const QSet<QUuid> &ids)
{
    // Sets have no order; write them sorted so equal replicas write equal files.
    QStringList texts;
    texts.reserve(ids.size());
    for (const QUuid &id : ids)
        texts.append(uuidUpper(id));
    texts.sort();
    return json::fromStrings(texts);
}

// Reads an array of UUID strings into a set. A non-array value or any bad element fails the whole
// read, and an element's error is labelled by its index, so the third element is "[2]". Duplicate
// ids collapse into one.
JsonResult<QSet<QUuid>> readUuidSet(const QJsonValue &value)
{
    if (!value.isArray())
        return std::unexpected(JsonError {QStringLiteral("expected an array")});
    QSet<QUuid> ids;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto id = json::toUuid(array.at(i), QStringLiteral("[%1]").arg(i));
        if (!id)
            return std::unexpected(id.error());
        ids.insert(*id);
    }
    return ids;
}

} // namespace

// Linear search that returns a pointer into interviews. Appending to or removing from the list can
// invalidate the pointer, so use it before the list changes.
SyncedInterview *AccountReplica::findInterview(const QUuid &id)
{
    for (SyncedInterview &entry : interviews) {
        if (entry.id() == id)
            return &entry;
    }
    return nullptr;
}

void AccountReplica::reconcileHistory(const QList<CloudInterview> &rows)
{
    // Ids of every listed row, so entries the list lacks can be recognised.
    QSet<QUuid> listed;
    listed.reserve(rows.size());
    for (const CloudInterview &row : rows)
        listed.insert(row.id);

    // An uploaded entry missing from the complete list is dropped. Entries not yet uploaded stay,
    // so they can still be sent.
    interviews.removeIf([&](const SyncedInterview &entry) { return entry.uploaded && !listed.contains(entry.id()); });

    for (const CloudInterview &row : rows) {
        // A found entry takes the backend row and counts as uploaded, unless the skip below
        // applies.
        if (SyncedInterview *found = findInterview(row.id)) {
            // The row is older than a record saved again after it went up.
            if (found->newerThanBackend && !found->uploaded)
                continue;
            found->record = row;
            found->uploaded = true;
        } else {
            // Rows unknown locally are appended in the order of the list.
            interviews.append(SyncedInterview {row, true, false});
        }
    }
}

void AccountReplica::reconcileReviews(const QList<ReviewState> &listed)
{
    // stored is a copy taken before reviews is replaced, and an absent list counts as empty.
    const QList<ReviewState> stored = reviews.value_or(QList<ReviewState>());
    QList<ReviewState> next;
    QSet<QUuid> listedIds;
    QSet<QUuid> unreadOnService;
    // state is taken by value so its result can be replaced before it is appended.
    for (ReviewState state : listed) {
        listedIds.insert(state.session_id);
        // A listed state without read_at is unread on the service; only these ids can keep a local
        // read mark.
        if (!state.read_at)
            unreadOnService.insert(state.session_id);
        // The service's own result is never kept.
        const auto same = std::ranges::find_if(stored, [&](const ReviewState &candidate) {
            return candidate.session_id == state.session_id && candidate.state == state.state
                && candidate.completed == state.completed;
        });
        // Example: a stored state with completed 3 and a listed one with completed 4 do not match,
        // so the listed state gets no result. A listed state has no result when nothing matches.
        state.result = same != stored.end() ? same->result : std::nullopt;
        next.append(std::move(state));
    }
    // Stored states the list lacks are appended after the listed ones, in stored order, and only
    // while a history entry with that id exists that is not pending deletion.
    for (const ReviewState &state : stored) {
        if (listedIds.contains(state.session_id))
            continue;
        const bool kept = std::ranges::any_of(interviews,
            [&](const SyncedInterview &entry) { return entry.id() == state.session_id && !entry.pendingDelete; });
        if (kept)
            next.append(state);
    }
    // Intersects the read marks with the unread ids: a review the service shows as read, or no
    // longer lists, loses its local mark.
    QSet<QUuid> stillUnread;
    for (const QUuid &id : readReviews.value_or(QSet<QUuid>())) {
        if (unreadOnService.contains(id))
            stillUnread.insert(id);
    }
    // Both members become present, even when they were absent and the list is empty.
    reviews = std::move(next);
    readReviews = std::move(stillUnread);
}

QJsonObject AccountReplica::toJson() const
{
    // knowledge and interviews are written unconditionally; the remaining members go through
    // putOptional.
    QJsonObject o {
        {QStringLiteral("knowledge"), knowledge.toJson()},
        {QStringLiteral("interviews"), json::fromList(interviews, &SyncedInterview::toJson)},
    };
    json::putOptional(o, QStringLiteral("reviews"), reviews,
        [](const QList<ReviewState> &states) { return json::fromList(states, &ReviewState::toJson); });
    // UUID sets go through uuidSet, so equal sets give identical arrays.
    json::putOptional(o, QStringLiteral("readReviews"), readReviews, &uuidSet);
    json::putOptional(o, QStringLiteral("libraryStructure"), libraryStructure, &LibraryStructure::toJson);
    json::putOptional(o, QStringLiteral("modelPreferences"), modelPreferences, &ModelPreferences::toJson);
    json::putOptional(o, QStringLiteral("importedGuestIDs"), importedGuestIDs, &uuidSet);
    json::putOptional(o, QStringLiteral("importedGuestHistoryIDs"), importedGuestHistoryIDs, &uuidSet);
    return o;
}

// Reads the file back with the same keys. knowledge and interviews use the plain reads, and
// everything else uses the optional reads.
JsonResult<AccountReplica> AccountReplica::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("AccountReplica"));
    AccountReplica replica;
    replica.knowledge = r.value(QStringLiteral("knowledge"), &KnowledgeReplica::fromJson);
    replica.interviews = r.list(QStringLiteral("interviews"), &SyncedInterview::fromJson);
    replica.reviews = r.optList(QStringLiteral("reviews"), &ReviewState::fromJson);
    replica.readReviews = r.optValue(QStringLiteral("readReviews"), &readUuidSet);
    replica.libraryStructure = r.optValue(QStringLiteral("libraryStructure"), &LibraryStructure::fromJson);
    replica.modelPreferences = r.optValue(QStringLiteral("modelPreferences"), &ModelPreferences::fromJson);
    replica.importedGuestIDs = r.optValue(QStringLiteral("importedGuestIDs"), &readUuidSet);
    replica.importedGuestHistoryIDs = r.optValue(QStringLiteral("importedGuestHistoryIDs"), &readUuidSet);
    return r.finish(std::move(replica));
}

} // namespace brivane
