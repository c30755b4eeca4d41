#pragma once

#include "core/foundation/Json.h"
#include "core/journal/ReviewState.h"
#include "core/library/LibraryStructure.h"
#include "core/modelservice/ModelPreferences.h"
#include "core/sync/CloudInterview.h"
#include "core/sync/KnowledgeReplica.h"
#include "core/sync/SyncedInterview.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace brivane {

// Everything kept of one account (or of the signed-out guest): the content of its
// replica file.
struct AccountReplica {
    KnowledgeReplica knowledge;
    QList<SyncedInterview> interviews;
    std::optional<QList<ReviewState>> reviews;
    std::optional<QSet<QUuid>> readReviews;
    std::optional<LibraryStructure> libraryStructure;
    std::optional<ModelPreferences> modelPreferences; // absent: none stored for the account yet
    std::optional<QSet<QUuid>> importedGuestIDs;
    std::optional<QSet<QUuid>> importedGuestHistoryIDs;

    // The history entry with this id, or null.
    [[nodiscard]] SyncedInterview *findInterview(const QUuid &id);

    // Merges the complete list of the account's conversation rows; the backend's copy wins,
    // except over a record marked newer than the backend, which stays to be sent.
    void reconcileHistory(const QList<CloudInterview> &rows);
    // Merges the review states the service listed: the listed states first, in their order,
    // each keeping a stored report only when the stored state has the same progress (state
    // text and completed count); then the stored states the list lacks whose conversation
    // is still in the history and not marked for deletion. A read mark stays only while the
    // list shows that review unread. Both lists are present afterwards.
    void reconcileReviews(const QList<ReviewState> &listed);

    bool operator==(const AccountReplica &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<AccountReplica> fromJson(const QJsonValue &value);
};

} // namespace brivane
