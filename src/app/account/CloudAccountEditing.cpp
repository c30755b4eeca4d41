// The entry points through which the rest of the application changes account data.

#include "app/account/CloudAccount.h"

#include "app/journal/ReviewAPI.h"

namespace brivane {

namespace {

// Status text set by loadReview when the request fails, the body does not decode, or the decoded
// state belongs to a different session.
const QString reportUnavailable = QStringLiteral("Report is temporarily unavailable.");

// Replaces every state of the session by `state`, appended at the end.
void replaceReview(AccountReplica &replica, const ReviewState &state)
{
    // A missing reviews list counts as empty, so afterwards the list exists and holds exactly one
    // state for this session, at the end. For example, [A1, B, A2] with a new A3 becomes [B, A3].
    QList<ReviewState> reviews = replica.reviews.value_or(QList<ReviewState>());
    reviews.removeIf([&](const ReviewState &stored) { return stored.session_id == state.session_id; });
    reviews.append(state);
    replica.reviews = std::move(reviews);
}

// A JSON null body decodes to an empty optional rather than an error. Parse and decode failures
// are passed on as the error.
JsonResult<std::optional<ReviewState>> decodeOptionalState(const QByteArray &body)
{
    auto value = parseJson(body);
    if (!value)
        return std::unexpected(value.error());
    if (value->isNull())
        return std::optional<ReviewState>();
    auto state = ReviewState::fromJson(*value);
    if (!state)
        return std::unexpected(state.error());
    return std::optional<ReviewState>(std::move(*state));
}

} // namespace

// When signed out, only m_guestKnowledge is replaced: the replica is untouched and no signal
// fires. When signed in, the edit always emits replicaChanged, but it writes only when the
// knowledge actually differs.
void CloudAccount::editKnowledge(const QList<KnowledgeItem> &items)
{
    // Signed out the list is the local workspace's; the session controller writes that file.
    if (!m_user) {
        m_guestKnowledge = items;
        return;
    }
    // This copy is taken before the edit so the comparison below can tell whether items or the
    // timestamp changed anything.
    const KnowledgeReplica before = m_replica.knowledge;
    const QDateTime now = m_env.wallClock->now();
    changeReplica([&](AccountReplica &replica) { replica.knowledge.edit(items, now); });
    // The sync timer carries the change; no pass is requested here.
    if (m_replica.knowledge != before)
        persist();
}

void CloudAccount::saveInterview(const CloudInterview &record)
{
    // A record with no content and with either no analysis or an analysis without runs is dropped,
    // and nothing is stored.
    if (record.content.isEmpty() && (!record.analysis || record.analysis->runs.isEmpty()))
        return;
    // This pointer is only read here. The lambda looks the entry up again, because the replica is
    // changed through changeReplica.
    const SyncedInterview *entry = m_replica.findInterview(record.id);
    // An uploaded record is never replaced locally.
    if (entry && entry->uploaded)
        return;
    // Updating in place keeps the entry's sync flags. A new record is appended with its two
    // boolean fields false.
    changeReplica([&](AccountReplica &replica) {
        if (SyncedInterview *found = replica.findInterview(record.id))
            found->record = record;
        else
            replica.interviews.append(SyncedInterview {record, false, false});
    });
    // A sync is requested only when persist succeeded. When the storage is unusable or the last
    // write failed, the change waits on disk for the next call.
    if (persist())
        requestSync();
}

// Does nothing, and emits no signal, when the replica has no reviews list at all.
void CloudAccount::removeReviews(const QSet<QUuid> &sessions)
{
    if (!m_replica.reviews)
        return;
    changeReplica([&](AccountReplica &replica) {
        replica.reviews->removeIf([&](const ReviewState &state) { return sessions.contains(state.session_id); });
    });
}

// An unknown id returns without a signal. When signed in, the entry stays, marked for the sync to
// delete. When signed out, it is removed at once.
void CloudAccount::deleteInterview(const QUuid &id)
{
    if (!m_replica.findInterview(id))
        return;
    const bool signedIn = m_user.has_value();
    changeReplica([&](AccountReplica &replica) {
        SyncedInterview *entry = replica.findInterview(id);
        if (signedIn)
            entry->pendingDelete = true; // the sync deletes the backend row
        else
            replica.interviews.removeAt(entry - replica.interviews.data());
    });
    // The session's journal is deleted only when signed in with cloud features on. The signed-out
    // path leaves it.
    if (signedIn && m_enabled)
        SessionJournal::deleteJournal(m_user->id, id);
    // The session's review states go in both cases.
    removeReviews({id});
    if (persist())
        requestSync();
}

void CloudAccount::restoreKnowledge(const QUuid &id)
{
    changeReplica([&](AccountReplica &replica) { replica.knowledge.restore(id); });
    // The restored list reaches the application before the write, so the view shows it even when
    // persist fails.
    handKnowledge(m_replica.knowledge.active());
    if (persist())
        requestSync();
}

// Each guest item whose id is not yet in importedGuestIDs is appended after the active items as a
// copy with a fresh id and no section or directory path. Its original id is then recorded, so a
// repeat call copies nothing. For example, guest [g1, g2] with imported {g1} adds one copy of g2,
// and imported becomes {g1, g2}.
void CloudAccount::importGuestKnowledge()
{
    if (!m_user)
        return;
    QSet<QUuid> imported = m_replica.importedGuestIDs.value_or(QSet<QUuid>());
    QList<KnowledgeItem> items = m_replica.knowledge.active();
    QList<QUuid> taken;
    for (const KnowledgeItem &guest : std::as_const(m_guestKnowledge)) {
        if (imported.contains(guest.id))
            continue;
        KnowledgeItem copy = guest;
        copy.id = m_env.makeId();
        copy.sectionID.reset();
        copy.directoryPath.reset();
        items.append(copy);
        taken.append(guest.id);
    }
    for (const QUuid &id : std::as_const(taken))
        imported.insert(id);

    const QDateTime now = m_env.wallClock->now();
    changeReplica([&](AccountReplica &replica) {
        replica.knowledge.edit(items, now);
        // Present from now on, even when nothing was copied.
        replica.importedGuestIDs = imported;
    });
    handKnowledge(m_replica.knowledge.active());
    if (persist())
        requestSync();
}

void CloudAccount::importGuestHistory()
{
    if (!m_user)
        return;
    // Reads the stored replica with no owner, which is the guest's history. On failure the message
    // carries the storage error and the replica is left unchanged.
    auto guest = m_storage->readReplica(std::nullopt);
    if (!guest) {
        setMessage(QStringLiteral("Could not read local interview history. ") + guest.error().description());
        return;
    }
    changeReplica([&](AccountReplica &replica) {
        // Each guest entry not yet imported is copied with a fresh id, whatever its flags, as a
        // new entry with both booleans false. Unlike the knowledge import, importedGuestHistoryIDs
        // stays absent when the guest history is empty.
        for (const SyncedInterview &entry : std::as_const(guest->interviews)) {
            if (replica.importedGuestHistoryIDs && replica.importedGuestHistoryIDs->contains(entry.id()))
                continue;
            CloudInterview copy = entry.record;
            copy.id = m_env.makeId();
            replica.interviews.append(SyncedInterview {copy, false, false});
            if (!replica.importedGuestHistoryIDs)
                replica.importedGuestHistoryIDs = QSet<QUuid>();
            replica.importedGuestHistoryIDs->insert(entry.id());
        }
    });
    if (persist())
        requestSync();
}

// Stored and written only; no sync is requested.
void CloudAccount::saveLocalReview(const ReviewState &state)
{
    changeReplica([&](AccountReplica &replica) { replaceReview(replica, state); });
    persist();
}

void CloudAccount::markReviewRead(const QUuid &id)
{
    // The set is created on the first mark. Marking an id already present still emits
    // replicaChanged and writes.
    changeReplica([&](AccountReplica &replica) {
        if (!replica.readReviews)
            replica.readReviews = QSet<QUuid>();
        replica.readReviews->insert(id);
    });
    persist();
    // The sync reports the read mark to the service, also when the write failed.
    requestSync();
}

QCoro::Task<void> CloudAccount::loadReview(QUuid id, CancelToken cancel)
{
    // Without a usable credential, or with the caller already cancelled, nothing is requested and
    // the status is untouched.
    const std::optional<CloudCredential> credential = sharedCredential();
    if (!credential || cancel.isCancelled())
        co_return;
    QPointer<CloudAccount> self(this);
    // The request ends with the account or with the caller's interest.
    CancelToken request;
    // Either the account's lifetime or the caller's token cancels the request. Both registrations
    // are locals, so they last until the coroutine returns.
    const CancelRegistration onLifetime = m_lifetime.onCancel(this, [request] { request.cancel(); });
    const CancelRegistration onCaller = cancel.onCancel(this, [request] { request.cancel(); });
    const ReviewAPI reviews(m_env.reviewServiceUrl);
    auto fetching = reviews.request(ReviewAPI::path(id), credential->access_token, "GET", std::nullopt, request);
    const auto reply = co_await std::move(fetching);
    // If the account is gone or the caller cancelled during the wait, the reply is dropped
    // silently.
    if (!self || cancel.isCancelled())
        co_return;
    if (!reply) {
        setReviewStatus(reportUnavailable);
        co_return;
    }
    const auto state = decodeOptionalState(reply->body);
    // A state of another session is no answer to this request.
    if (!state || (*state && (*state)->session_id != id)) {
        setReviewStatus(reportUnavailable);
        co_return;
    }
    // When the signed-in user no longer matches the credential the request used, the state is
    // dropped without any status.
    if (userId() != credential->user.id)
        co_return;
    // A null state stores nothing and keeps whatever state the replica already has.
    if (*state) {
        changeReplica([&](AccountReplica &replica) { replaceReview(replica, **state); });
        persist();
    }
}

QCoro::Task<void> CloudAccount::retryReview(QUuid id)
{
    const std::optional<CloudCredential> credential = sharedCredential();
    if (!credential)
        co_return;
    QPointer<CloudAccount> self(this);
    const ReviewAPI reviews(m_env.reviewServiceUrl);
    // Only the account's lifetime can cancel the retry; there is no caller token.
    auto retrying = reviews.action(QStringLiteral("retry"), id, credential->access_token, m_lifetime);
    const auto done = co_await std::move(retrying);
    if (!self)
        co_return;
    if (done)
        requestSync(); // the next pass fetches the new state
    else
        setReviewStatus(QStringLiteral("Could not restart the report. Try again later."));
}

template <class T>
std::optional<CloudFailure> CloudAccount::refusal(
    const QPointer<CloudAccount> &self, const CloudResult<T> &reply, QUuid epoch, QUuid user)
{
    // Checks run in order: account gone gives Cancelled, then a failed reply gives its own error,
    // then a changed epoch or user gives conflict. For example, a successful reply that arrives
    // after sign-out fails the user check, because userId() is empty, and is refused.
    if (!self)
        return CloudFailure(Cancelled {});
    if (!reply)
        return reply.error();
    if (self->m_epoch != epoch || self->userId() != user)
        return CloudFailure(CloudError::conflict());
    return std::nullopt;
}

QCoro::Task<CloudResult<void>> CloudAccount::saveModels(ModelPreferences preferences)
{
    const std::optional<CloudCredential> credential = sharedCredential();
    // Fails with conflict before any request, leaving the generation unchanged. On success the
    // replica keeps the preferences the service returned, not the argument.
    if (!credential || !preferences.valid())
        co_return std::unexpected(CloudFailure(CloudError::conflict()));
    const QUuid epoch = m_epoch;
    // Raised before the request and again before the reply is stored, so a sync pass that
    // downloaded meanwhile keeps its older copy out.
    ++m_modelSaveGeneration;

    QPointer<CloudAccount> self(this);
    const ModelPreferencesAPI service(m_env.modelSettings);
    auto saving = service.request(credential->access_token, preferences, m_lifetime);
    CloudResult<ModelPreferences> stored = co_await std::move(saving);
    // A refused reply leaves the generation raised only once.
    if (auto refused = refusal(self, stored, epoch, credential->user.id))
        co_return std::unexpected(std::move(*refused));
    ++m_modelSaveGeneration;
    changeReplica([&](AccountReplica &replica) { replica.modelPreferences = std::move(*stored); });
    persist();
    co_return {};
}

QCoro::Task<CloudResult<void>> CloudAccount::storeLibrary(
    QCoro::Task<CloudResult<LibraryStructure>> call, QUuid epoch, QUuid user, std::shared_ptr<CloudAPI> client)
{
    // The client travels with the call so it stays alive until the reply arrives.
    QPointer<CloudAccount> self(this);
    CloudResult<LibraryStructure> structure = co_await std::move(call);
    // Released before the refusal check, so the client never outlives the call, whether the reply
    // is stored or not.
    client.reset();
    if (auto refused = refusal(self, structure, epoch, user))
        co_return std::unexpected(std::move(*refused));
    // Raised again, as in saveModels, because the caller already raised it before the request. A
    // refused reply stops before this line.
    ++m_librarySaveGeneration;
    changeReplica([&](AccountReplica &replica) { replica.libraryStructure = std::move(*structure); });
    persist();
    co_return {};
}

QCoro::Task<CloudResult<void>> CloudAccount::editLibrary(
    QString type, QUuid id, QString title, std::optional<QUuid> parent, std::optional<QString> version)
{
    const std::optional<CloudCredential> credential = sharedCredential();
    // Without a credential this returns conflict and leaves the generation unchanged.
    if (!credential)
        co_return std::unexpected(CloudFailure(CloudError::conflict()));
    const QUuid epoch = m_epoch;
    ++m_librarySaveGeneration;
    // A client of its own, released when the call has ended.
    auto client = std::make_shared<CloudAPI>(m_env.libraryBackend);
    auto call = client->editLibrary(
        credential->access_token, std::move(type), id, std::move(title), parent, std::move(version), m_lifetime);
    // storeLibrary owns the call and the client from here. Its result, failure included, is this
    // method's result.
    auto stored = storeLibrary(std::move(call), epoch, credential->user.id, std::move(client));
    co_return co_await std::move(stored);
}

QCoro::Task<CloudResult<void>> CloudAccount::reorderLibrary(
    QString type, std::optional<QUuid> parent, QList<QUuid> ids, QList<QUuid> expected)
{
    const std::optional<CloudCredential> credential = sharedCredential();
    if (!credential)
        co_return std::unexpected(CloudFailure(CloudError::conflict()));
    const QUuid epoch = m_epoch;
    ++m_librarySaveGeneration;
    auto client = std::make_shared<CloudAPI>(m_env.libraryBackend);
    // Follows the same path as editLibrary. Both id lists go to the service as given, and the
    // structure it returns replaces the replica's.
    auto call = client->reorderLibrary(
        credential->access_token, std::move(type), parent, std::move(ids), std::move(expected), m_lifetime);
    auto stored = storeLibrary(std::move(call), epoch, credential->user.id, std::move(client));
    co_return co_await std::move(stored);
}

} // namespace brivane
