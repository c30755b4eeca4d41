#pragma once

#include "core/foundation/Json.h"
#include "core/foundation/Uuid.h"
#include "core/model/KnowledgeItem.h"
#include "core/sync/SyncedKnowledge.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <functional>

namespace brivane {

// This side's copy of the account's knowledge rows, archived ones included, in display
// order. Pure data: the account and the sync pass apply edits, downloads and upload
// confirmations to it.
struct KnowledgeReplica {
    QList<SyncedKnowledge> entries;

    static constexpr qsizetype conflictTitleCharacters = 130;

    // The entries that are not archived, as application items, in entry order.
    [[nodiscard]] QList<KnowledgeItem> active() const;

    // Applies the application's complete knowledge list: entries missing from it are
    // archived at `now`, changed ones become dirty, new ones are appended dirty.
    void edit(const QList<KnowledgeItem> &items, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Takes one entry out of the archive and marks it for upload.
    void restore(const QUuid &id);
    // Merges the complete list of the account's rows; the backend's version wins and
    // colliding local changes survive as conflict copies. Returns the number of conflicts.
    int reconcile(const QList<CloudKnowledge> &rows, const std::function<QUuid()> &makeId = &newUuid);
    // Records that uploading `sent` succeeded and the backend stored `saved`.
    void acknowledge(const CloudKnowledge &sent, const CloudKnowledge &saved);

    bool operator==(const KnowledgeReplica &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<KnowledgeReplica> fromJson(const QJsonValue &value);

private:
    [[nodiscard]] SyncedKnowledge *find(const QUuid &id);
};

} // namespace brivane
