// The sync pass: brings the signed-in account's replica in line with the backend and the
// service. One pass at a time (`syncing` is its lock), one request at a time, everything
// on the GUI thread except the journal listing and the replica writes, which it awaits.
// After every wait the pass checks that the account still exists and still holds the
// account it started with; otherwise it ends without touching anything.

#include "app/account/CloudAccount.h"

#include "app/journal/ReviewAPI.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

#include <algorithm>

namespace brivane {

namespace {

const QString syncPendingText = QStringLiteral("Sync pending · changes kept on this computer");
const QString reviewPendingText = QStringLiteral("Report sync pending · evidence remains on this computer");

QList<QUuid> sortedIds(const QSet<QUuid> &ids)
{
    QList<QUuid> sorted(ids.cbegin(), ids.cend());
    std::ranges::sort(sorted, [](const QUuid &a, const QUuid &b) { return uuidUpper(a) < uuidUpper(b); });
    return sorted;
}

} // namespace

struct CloudAccount::Pass {
    QPointer<CloudAccount> self;
    CancelToken cancel;
    // The client and the account it served when the pass began; the client outlives the
    // account if the account goes during a request.
    std::shared_ptr<CloudService> api;
    QUuid epoch;
    QUuid user;
    QString token;
    int conflicts = 0;
    qint64 largeInterviews = 0;
    QList<SessionJournal::Pending> journals;
};

bool CloudAccount::switched(const Pass &pass) const
{
    return m_epoch != pass.epoch || userId() != pass.user;
}

void CloudAccount::endQuietly()
{
    setSyncing(false);
}

void CloudAccount::endWithFailure(const Pass &pass, bool sessionExpired, const QString &description)
{
    // A failure of the previous account's pass says nothing about the current one.
    if (switched(pass)) {
        endQuietly();
        return;
    }
    if (sessionExpired) {
        setRequiresLogin(true);
        setStatus(QStringLiteral("Sign in again to resume sync"));
        setMessage(CloudError::sessionExpired().description());
    } else {
        setStatus(syncPendingText);
        setMessage(description);
    }
    setSyncing(false);
}

void CloudAccount::endWithFailure(const Pass &pass, const CloudFailure &failure)
{
    const CloudError *error = failure.as<CloudError>();
    endWithFailure(pass, error && error->kind == CloudError::Kind::sessionExpired, failure.description());
}

bool CloudAccount::goesOn(const Pass &pass)
{
    // A destroyed account is never touched.
    if (!pass.self)
        return false;
    if (pass.self->switched(pass)) {
        pass.self->endQuietly();
        return false;
    }
    return true;
}

template <class T> bool CloudAccount::goesOn(const Pass &pass, const CloudResult<T> &result)
{
    if (!pass.self)
        return false;
    if (!result) {
        pass.self->endWithFailure(pass, result.error());
        return false;
    }
    return goesOn(pass);
}

void CloudAccount::endAfterWriteFailure()
{
    // `message` already holds the write failure; "Syncing…" would stay forever.
    setStatus(syncPendingText);
    setSyncing(false);
}

QCoro::Task<bool> CloudAccount::written(const Pass &pass)
{
    auto writing = persisted();
    const bool done = co_await std::move(writing);
    if (!pass.self)
        co_return false;
    if (!done) {
        endAfterWriteFailure();
        co_return false;
    }
    co_return goesOn(pass);
}

void CloudAccount::complete(const Pass &pass)
{
    setLastSync(m_env.wallClock->now());
    const qint64 drafts
        = std::ranges::count_if(m_replica.knowledge.entries, [](const SyncedKnowledge &entry) { return entry.dirty; });
    if (drafts == 0 && pass.largeInterviews == 0)
        setStatus(QStringLiteral("Up to date"));
    else
        setStatus(QStringLiteral("Synced · %1 knowledge drafts / %2 large interviews kept locally")
                      .arg(drafts)
                      .arg(pass.largeInterviews));
    if (pass.conflicts > 0)
        setMessage(QString::number(pass.conflicts)
            + QStringLiteral(" conflicting change(s) found. Cloud edits were kept; active edits on this computer were "
                             "preserved as conflict copies. Stale archive requests were cancelled."));
    setSyncing(false);
}

QCoro::Task<void> CloudAccount::sync(CancelToken cancel)
{
    if (!m_credential) {
        endQuietly();
        co_return;
    }
    Pass pass;
    pass.self = this;
    pass.cancel = cancel;
    pass.api = m_api;
    pass.epoch = m_epoch;
    pass.user = m_credential->user.id;
    // Kept across the keyring's answers, which arrive on later turns of the event loop.
    const std::shared_ptr<AccountStorage> storage = m_storage;
    setStatus(QStringLiteral("Syncing…"));

    // Refresh a credential that is about to expire.
    if (m_credential->expires_at < nowSeconds() + refreshMarginSeconds) {
        auto refreshing = pass.api->refresh(*m_credential, cancel);
        const CloudResult<CloudCredential> renewed = co_await std::move(refreshing);
        if (!goesOn(pass, renewed))
            co_return;
        m_credential = *renewed;
        auto saving = storage->saveCredential(m_credential);
        const auto saved = co_await std::move(saving);
        if (!pass.self)
            co_return;
        if (!saved) {
            endWithFailure(pass, false, saved.error().description());
            co_return;
        }
    }

    // Confirm the credential: written again (also right after a refresh) before use.
    if (!m_credential || switched(pass)) {
        endQuietly();
        co_return;
    }
    auto confirming = storage->saveCredential(m_credential);
    const auto confirmed = co_await std::move(confirming);
    if (!pass.self)
        co_return;
    if (!confirmed) {
        endWithFailure(pass, false, confirmed.error().description());
        co_return;
    }
    if (!goesOn(pass))
        co_return;
    setRestoringSession(false);
    pass.token = m_credential->access_token;

    auto knowledge = syncKnowledge(pass);
    if (co_await std::move(knowledge) == Step::ended)
        co_return;
    auto history = syncHistory(pass);
    if (co_await std::move(history) == Step::ended)
        co_return;
    auto reviews = syncReviews(pass);
    if (co_await std::move(reviews) == Step::ended)
        co_return;
    complete(pass);
}

QCoro::Task<CloudAccount::Step> CloudAccount::syncKnowledge(Pass &pass)
{
    // Model preferences: a failure is ignored; a save made meanwhile wins.
    const qint64 modelGeneration = m_modelSaveGeneration;
    const ModelPreferencesAPI modelSettings(m_env.modelSettings);
    auto preferencesCall = modelSettings.request(pass.token, std::nullopt, pass.cancel);
    CloudResult<ModelPreferences> preferences = co_await std::move(preferencesCall);
    if (!goesOn(pass))
        co_return Step::ended;
    if (preferences && m_modelSaveGeneration == modelGeneration)
        changeReplica([&](AccountReplica &replica) { replica.modelPreferences = std::move(*preferences); });

    // Library structure: kept unless the user edited the library meanwhile.
    const qint64 libraryGeneration = m_librarySaveGeneration;
    auto libraryCall = pass.api->libraryStructure(pass.token, pass.cancel);
    CloudResult<std::optional<LibraryStructure>> structure = co_await std::move(libraryCall);
    if (!goesOn(pass, structure))
        co_return Step::ended;
    if (*structure && m_librarySaveGeneration == libraryGeneration)
        changeReplica([&](AccountReplica &replica) { replica.libraryStructure = std::move(**structure); });

    // Knowledge download and merge.
    auto rowsCall = pass.api->knowledge(pass.token, pass.user, pass.cancel);
    const CloudResult<QList<CloudKnowledge>> rows = co_await std::move(rowsCall);
    if (!goesOn(pass, rows))
        co_return Step::ended;
    changeReplica([&](AccountReplica &replica) { pass.conflicts = replica.knowledge.reconcile(*rows, m_env.makeId); });
    handKnowledge(m_replica.knowledge.active());
    if (!pass.self)
        co_return Step::ended;
    auto writing = written(pass);
    if (!co_await std::move(writing))
        co_return Step::ended;

    // Knowledge upload, over the entries as they are now; edits made meanwhile keep their
    // entries dirty for the next pass.
    const QList<SyncedKnowledge> entries = m_replica.knowledge.entries;
    for (const SyncedKnowledge &entry : entries) {
        if (!entry.dirty || !entry.record.canUpload())
            continue; // a draft the backend would refuse stays here
        auto saveCall = pass.api->saveKnowledge(entry.record, pass.token, pass.user, pass.cancel);
        const CloudResult<CloudKnowledge> saved = co_await std::move(saveCall);
        if (!goesOn(pass, saved))
            co_return Step::ended;
        changeReplica([&](AccountReplica &replica) { replica.knowledge.acknowledge(entry.record, *saved); });
        auto writing = written(pass);
        if (!co_await std::move(writing))
            co_return Step::ended;
    }
    co_return Step::goOn;
}

QCoro::Task<CloudAccount::Step> CloudAccount::syncHistory(Pass &pass)
{
    // Journal recovery: finished sessions whose journal is on disk but whose conversation
    // is missing from the history.
    const std::optional<QUuid> excluded = m_activeReviewSession;
    const QUuid owner = pass.user;
    QFuture<QList<SessionJournal::Pending>> listing
        = QtConcurrent::run([owner, excluded] { return SessionJournal::pending(owner, excluded, {}); });
    pass.journals = co_await listing;
    if (!goesOn(pass))
        co_return Step::ended;
    for (const SessionJournal::Pending &journal : std::as_const(pass.journals)) {
        const CloudInterview &record = journal.record;
        if (m_activeReviewSession == record.id || record.content.isEmpty())
            continue;
        const SyncedInterview *entry = m_replica.findInterview(record.id);
        if (!entry || journalMayReplace(*entry))
            takeJournalRecord(record);
    }

    // History download and merge.
    QList<CloudInterview> cached;
    QSet<QUuid> uploaded;
    for (const SyncedInterview &entry : std::as_const(m_replica.interviews)) {
        if (entry.uploaded) {
            cached.append(entry.record);
            uploaded.insert(entry.id());
        }
    }
    auto listCall = pass.api->interviews(pass.token, pass.user, cached, pass.cancel);
    const CloudResult<QList<CloudInterview>> rows = co_await std::move(listCall);
    if (!goesOn(pass, rows))
        co_return Step::ended;
    QSet<QUuid> removed = uploaded;
    for (const CloudInterview &row : *rows)
        removed.remove(row.id);
    // Conversations deleted elsewhere leave no journal or review state behind.
    for (const QUuid &id : std::as_const(removed))
        SessionJournal::deleteJournal(pass.user, id);
    removeReviews(removed);
    changeReplica([&](AccountReplica &replica) { replica.reconcileHistory(*rows); });
    auto writing = written(pass);
    if (!co_await std::move(writing))
        co_return Step::ended;

    // Deletions and uploads, over the history as it is now.
    const QList<SyncedInterview> history = m_replica.interviews;
    for (const SyncedInterview &entry : history) {
        const QUuid id = entry.id();
        if (entry.pendingDelete) {
            auto deleteCall = pass.api->deleteInterview(id, pass.token, pass.user, pass.cancel);
            const CloudResult<void> deleted = co_await std::move(deleteCall);
            if (!goesOn(pass, deleted))
                co_return Step::ended;
            changeReplica([&](AccountReplica &replica) {
                replica.interviews.removeIf([&](const SyncedInterview &candidate) { return candidate.id() == id; });
            });
            SessionJournal::deleteJournal(pass.user, id);
            removeReviews({id});
        } else if (!entry.uploaded) {
            auto upload = uploadInterview(pass, entry.record);
            const Upload sent = co_await std::move(upload);
            if (sent == Upload::ended)
                co_return Step::ended;
            if (sent == Upload::tooLarge)
                continue; // stays local and is tried again by every later pass
        }
        auto writing = written(pass);
        if (!co_await std::move(writing))
            co_return Step::ended;
    }
    co_return Step::goOn;
}

QCoro::Task<CloudAccount::Upload> CloudAccount::uploadInterview(Pass &pass, CloudInterview record)
{
    const QUuid id = record.id;
    for (;;) {
        auto saveCall = pass.api->saveInterview(record, pass.token, pass.user, pass.cancel);
        const CloudResult<void> saved = co_await std::move(saveCall);
        if (!pass.self)
            co_return Upload::ended;
        const CloudError *error = saved ? nullptr : saved.error().as<CloudError>();
        if (error && error->kind == CloudError::Kind::tooLarge) {
            ++pass.largeInterviews;
            co_return Upload::tooLarge;
        }
        if (!goesOn(pass, saved))
            co_return Upload::ended;
        SyncedInterview *found = m_replica.findInterview(id);
        if (!found || found->uploaded)
            co_return Upload::sent;
        if (found->record == record) {
            changeReplica([&](AccountReplica &replica) {
                SyncedInterview *sent = replica.findInterview(id);
                sent->uploaded = true;
                sent->newerThanBackend = false;
            });
            co_return Upload::sent;
        }
        // Saved again while its upload was under way: the backend now holds an older
        // version. The mark is on disk before the newer record goes, so neither a failed
        // send nor a restart lets the next download bring the older row back over it.
        changeReplica([&](AccountReplica &replica) { replica.findInterview(id)->newerThanBackend = true; });
        (void)persist();
        record = found->record;
    }
}

QCoro::Task<CloudAccount::Step> CloudAccount::syncReviews(Pass &pass)
{
    // Any failure here leaves a review text and lets the pass complete as usual.
    const auto failReviews = [this, &pass] {
        if (switched(pass)) {
            endQuietly();
            return Step::ended;
        }
        setReviewStatus(reviewPendingText);
        return Step::goOn;
    };
    const ReviewAPI reviews(m_env.reviewServiceUrl);

    // Journals of uploaded conversations go to the review service, then get their marker.
    for (const SessionJournal::Pending &journal : std::as_const(pass.journals)) {
        const QUuid id = journal.record.id;
        const SyncedInterview *entry = m_replica.findInterview(id);
        if (!entry || !entry->uploaded || entry->pendingDelete)
            continue; // listed again by a later pass
        auto uploadCall = reviews.upload(journal, pass.token, pass.cancel);
        const auto sent = co_await std::move(uploadCall);
        if (!pass.self)
            co_return Step::ended;
        if (!sent)
            co_return failReviews();
        if (!goesOn(pass))
            co_return Step::ended;
        // Deleted during the upload: its folder is gone and stays gone.
        const SyncedInterview *now = m_replica.findInterview(id);
        if (!now || now->pendingDelete)
            continue;
        if (!SessionJournal::markUploaded(journal.directory))
            co_return failReviews();
    }

    // Read marks, sent on every pass until the service's list shows them.
    for (const QUuid &id : sortedIds(m_replica.readReviews.value_or(QSet<QUuid>()))) {
        auto markCall = reviews.action(QStringLiteral("read"), id, pass.token, pass.cancel);
        const auto marked = co_await std::move(markCall);
        if (!pass.self)
            co_return Step::ended;
        if (!marked)
            co_return failReviews();
        if (!goesOn(pass))
            co_return Step::ended;
    }

    // Review states.
    auto listCall = reviews.list(pass.token, pass.cancel);
    const auto listed = co_await std::move(listCall);
    if (!pass.self)
        co_return Step::ended;
    if (!listed)
        co_return failReviews();
    if (!goesOn(pass))
        co_return Step::ended;

    changeReplica([&](AccountReplica &replica) { replica.reconcileReviews(*listed); });
    setReviewStatus(QString());
    // Its outcome does not change the pass; a failure leaves its text in `message`.
    auto writing = persisted();
    (void)co_await std::move(writing);
    if (!pass.self)
        co_return Step::ended;
    co_return Step::goOn;
}

} // namespace brivane
