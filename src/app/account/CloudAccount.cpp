/*
 * Holds the signed-in account's state and its local replica, and moves both between the backend,
 * the disk and the views. start() reads the stored credential asynchronously; takeStored() loads
 * the matching replica, resumes unsent session journals and then starts a timer that asks for a
 * sync on every interval. signIn() and signOut() first write the current owner's replica, then
 * read the next owner's replica, save or clear the credential and swap the state, giving the new
 * owner a fresh epoch. Replica writes go through ReplicaWriter, numbered by tickets. Every
 * coroutine holds a QPointer and checks it after each await, because the account may be destroyed
 * while one is suspended.
 */
#include "app/account/CloudAccount.h"

#include "app/account/CloudStorage.h"
#include "core/async/Sleep.h"

#include <QCoroFuture>
#include <QFuture>
#include <QtConcurrentRun>

#include <algorithm>

namespace brivane {

namespace {

// Shown by signOut() when the revoke request fails; by then the local sign-out has already been
// saved and applied.
const QString revokeText = QStringLiteral(
    "Signed out on this computer. The server could not be reached to revoke this session; its access token will "
    "expire. Other devices remain signed in.");

} // namespace

// m_writer is built from the member m_storage, which already holds the moved-in pointer, and not
// from the moved-from parameter.
CloudAccount::CloudAccount(QList<KnowledgeItem> guest, bool enabled, std::shared_ptr<CloudService> api,
    std::shared_ptr<AccountStorage> storage, Environment environment, QObject *parent)
    : QObject(parent)
    , m_guestKnowledge(std::move(guest))
    , m_api(std::move(api))
    , m_storage(std::move(storage))
    , m_enabled(enabled)
    , m_env(std::move(environment))
    , m_epoch(m_env.makeId())
    , m_writer(std::make_unique<ReplicaWriter>(m_storage))
{ }

CloudAccount::~CloudAccount()
{
    // Ends the timer, and the running pass at its next step; their requests are aborted.
    m_lifetime.cancel();
}

std::shared_ptr<CloudService> CloudAccount::defaultApi()
{
    // Built with the default Config, so it uses the backend URL and key from BuildConfig.
    return std::make_shared<CloudAPI>();
}

std::shared_ptr<AccountStorage> CloudAccount::defaultStorage()
{
    return std::make_shared<CloudStorage>();
}

void CloudAccount::setOnKnowledge(std::function<void(const QList<KnowledgeItem> &)> onKnowledge)
{
    m_onKnowledge = std::move(onKnowledge);
}

void CloudAccount::setCanSwitch(std::function<bool()> canSwitch)
{
    m_canSwitch = std::move(canSwitch);
}

// Every write notifies, equal values included: views redraw from the signal alone.

void CloudAccount::setUser(const std::optional<CloudUser> &user)
{
    m_user = user;
    Q_EMIT userChanged();
}

void CloudAccount::setReplica(const AccountReplica &replica)
{
    m_replica = replica;
    Q_EMIT replicaChanged();
}

void CloudAccount::setStatus(const QString &status)
{
    m_status = status;
    Q_EMIT statusChanged();
}

void CloudAccount::setSyncing(bool syncing)
{
    m_syncing = syncing;
    Q_EMIT syncingChanged();
}

void CloudAccount::setAuthenticating(bool authenticating)
{
    m_authenticating = authenticating;
    Q_EMIT authenticatingChanged();
}

void CloudAccount::setRequiresLogin(bool requiresLogin)
{
    m_requiresLogin = requiresLogin;
    Q_EMIT requiresLoginChanged();
}

void CloudAccount::setRestoringSession(bool restoringSession)
{
    m_restoringSession = restoringSession;
    Q_EMIT restoringSessionChanged();
}

void CloudAccount::setLastSync(const std::optional<QDateTime> &lastSync)
{
    m_lastSync = lastSync;
    Q_EMIT lastSyncChanged();
}

void CloudAccount::setMessage(const QString &message)
{
    m_message = message;
    Q_EMIT messageChanged();
}

void CloudAccount::setReviewStatus(const QString &reviewStatus)
{
    m_reviewStatus = reviewStatus;
    Q_EMIT reviewStatusChanged();
}

double CloudAccount::nowSeconds() const
{
    // Milliseconds become fractional seconds, the unit of expires_at: 12'500 ms gives 12.5.
    return static_cast<double>(m_env.wallClock->now().toMSecsSinceEpoch()) / 1000.0;
}

std::optional<QUuid> CloudAccount::userId() const
{
    return m_user ? std::optional<QUuid>(m_user->id) : std::nullopt;
}

bool CloudAccount::canAccessWorkspace() const
{
    // A stored session that had already expired at load keeps the workspace closed until it is
    // restored.
    return m_user && !m_requiresLogin && !m_restoringSession;
}

std::optional<CloudCredential> CloudAccount::sharedCredential() const
{
    // Expiry must lie strictly in the future: with expires_at 100.0 and now 100.0 the comparison
    // fails and nothing is returned.
    if (!canAccessWorkspace() || !m_credential || !(m_credential->expires_at > nowSeconds()))
        return std::nullopt;
    return m_credential;
}

qint64 CloudAccount::unreadReviews() const
{
    // With no review list there is nothing to count; a missing readReviews set below counts as
    // empty.
    if (!m_replica.reviews)
        return 0;
    const QSet<QUuid> read = m_replica.readReviews.value_or(QSet<QUuid>());
    return std::ranges::count_if(*m_replica.reviews, [&](const ReviewState &state) {
        if (!state.unread() || read.contains(state.session_id))
            return false;
        // Reports of conversations deleted or unknown here stay out of the count.
        return std::ranges::any_of(m_replica.interviews,
            [&](const SyncedInterview &entry) { return entry.id() == state.session_id && !entry.pendingDelete; });
    });
}

void CloudAccount::handKnowledge(const QList<KnowledgeItem> &items) const
{
    // With no callback set, the knowledge is dropped without error.
    if (m_onKnowledge)
        m_onKnowledge(items);
}

bool CloudAccount::maySwitch() const
{
    // With no callback set, switching is always allowed.
    return m_canSwitch ? m_canSwitch() : true;
}

// --- start-up ---

void CloudAccount::start()
{
    // Only the first call on an enabled account goes on. m_loading stays true until load() ends,
    // which holds off requestSync(), signIn() and signOut().
    if (!m_enabled || m_started)
        return;
    m_started = true;
    m_loading = true;
    load(QPointer<CloudAccount>(this));
}

QCoro::Task<void> CloudAccount::load(QPointer<CloudAccount> self)
{
    // The local copy keeps the storage alive through the await even if the account is destroyed
    // meanwhile.
    auto storage = self->m_storage;
    auto reading = storage->readCredential();
    auto stored = co_await std::move(reading);
    if (!self)
        co_return;
    self->m_loading = false;
    self->takeStored(stored);
    Q_EMIT self->loaded();
    // A slot connected to loaded() may have destroyed the account.
    if (!self)
        co_return;
    // The timer gets m_lifetime, so the destructor's cancel() ends it.
    runTimer(self, self->m_lifetime, self->m_env.timerClock, self->m_env.syncInterval);
}

void CloudAccount::takeStored(const std::expected<std::optional<CloudCredential>, AppError> &stored)
{
    // Reads the replica of the stored user, or the guest replica when no credential is stored; a
    // failed credential read skips the replica read.
    std::expected<AccountReplica, AppError> loaded = stored
        ? m_storage->readReplica(*stored ? std::optional<QUuid>((*stored)->user.id) : std::nullopt)
        : std::unexpected(stored.error());

    if (!stored || !loaded) {
        // Until restart this blocks syncing, signing in or out, and persisting, so the unreadable
        // files are never overwritten.
        m_storageOK = false;
        setMessage(QStringLiteral("Account cache could not be loaded. Existing files are preserved. ")
            + (stored ? loaded.error() : stored.error()).description());
        return;
    }
    m_credential = *stored;
    setUser(m_credential ? std::optional<CloudUser>(m_credential->user) : std::nullopt);
    setReplica(*loaded);
    setRestoringSession(m_credential && m_credential->expires_at <= nowSeconds());
    // The replica just read counts as written, so queueWrite() skips it until it changes.
    m_lastPersisted = *loaded;
    m_lastPersistedOwner = userId();
    forgetWrites();
    if (m_user) {
        // Signed out, the application keeps its workspace knowledge.
        handKnowledge(m_replica.knowledge.active());
        // The pass is bound to this user and epoch and stops if either changes before it acts.
        runJournalPass(QPointer<CloudAccount>(this), m_user->id, m_epoch);
    }
}

void CloudAccount::takeJournalRecord(const CloudInterview &record)
{
    changeReplica([&](AccountReplica &replica) {
        SyncedInterview *entry = replica.findInterview(record.id);
        if (!entry) {
            // A session the replica lacks is added with both flags false.
            replica.interviews.append(SyncedInterview {record, false, false});
            return;
        }
        // Only an empty, not yet uploaded record (left by insight recovery) gives way; its
        // analysis stays.
        std::optional<SessionAnalysis> analysis = entry->record.analysis ? entry->record.analysis : record.analysis;
        entry->record = record;
        entry->record.analysis = std::move(analysis);
    });
}

bool CloudAccount::journalMayReplace(const SyncedInterview &entry)
{
    // For example, an entry already uploaded, or one whose content is non-empty, keeps its record;
    // the journal can only fill an empty local stub.
    return !entry.uploaded && !entry.pendingDelete && entry.record.content.isEmpty();
}

QCoro::Task<void> CloudAccount::runJournalPass(QPointer<CloudAccount> self, QUuid user, QUuid epoch)
{
    if (!self)
        co_return;
    QSet<QUuid> processed;
    // Sessions that already have a review state are excluded from the journal listing.
    for (const ReviewState &state : self->m_replica.reviews.value_or(QList<ReviewState>()))
        processed.insert(state.session_id);

    QFuture<QList<SessionJournal::Pending>> listing
        = QtConcurrent::run([user, processed] { return SessionJournal::pending(user, std::nullopt, processed); });
    const QList<SessionJournal::Pending> journals = co_await listing;

    // Signed out, or another account, meanwhile.
    if (!self || self->userId() != user || self->m_epoch != epoch)
        co_return;

    for (const SessionJournal::Pending &journal : journals) {
        const CloudInterview &record = journal.record;
        // The session currently under review is left to that review.
        if (self->m_activeReviewSession == record.id)
            continue;
        const SyncedInterview *entry = self->m_replica.findInterview(record.id);
        if (entry && entry->pendingDelete)
            continue;
        if (record.content.isEmpty())
            continue;
        if (!entry || journalMayReplace(*entry))
            self->takeJournalRecord(record);
        // Even when the replica's record is kept, the session is marked as uploading.
        self->saveLocalReview(ReviewState::uploading(record.id));
        // A slot reached by the signals above may have released the account.
        if (!self)
            co_return;
    }
}

// --- sync timer and requests ---

QCoro::Task<void> CloudAccount::runTimer(
    QPointer<CloudAccount> self, CancelToken cancel, std::shared_ptr<SteadyClock> clock, SteadyClock::Duration interval)
{
    // The first tick comes as soon as start() has returned and the event loop is free.
    auto firstTurn = sleepFor(SteadyClock::Duration::zero(), cancel, clock);
    (void)co_await std::move(firstTurn);
    // The loop ends only through cancellation or destruction of the account, both checked before
    // every request.
    while (!cancel.isCancelled()) {
        if (!self)
            co_return;
        self->requestSync();
        // An interrupted sleep only ends the loop through the check above.
        auto pause = sleepFor(interval, cancel, clock);
        (void)co_await std::move(pause);
    }
}

void CloudAccount::requestSync()
{
    // While the owner is being read or switched no pass may start: it would act for an
    // account that is on its way out (and could write its credential back).
    if (m_loading || m_authenticating)
        return;
    beginSync();
}

void CloudAccount::beginSync()
{
    // m_syncing keeps passes from overlapping; a broken storage or a required login stops syncing
    // entirely.
    if (!m_enabled || !m_user || m_syncing || m_requiresLogin || !m_storageOK)
        return;
    setSyncing(true);
    // m_lifetime lets the destructor abort the pass.
    runSync(QPointer<CloudAccount>(this), m_lifetime, m_env.timerClock);
}

QCoro::Task<void> CloudAccount::runSync(
    QPointer<CloudAccount> self, CancelToken cancel, std::shared_ptr<SteadyClock> clock)
{
    // The pass begins on a later turn of the event loop, like any task started here.
    auto turn = sleepFor(SteadyClock::Duration::zero(), cancel, std::move(clock));
    const auto started = co_await std::move(turn);
    // The pass is skipped if the account is gone or the wait reports a false result.
    if (!self || !started)
        co_return;
    auto pass = self->sync(cancel);
    co_await std::move(pass);
}

// --- sign-in and sign-out ---

QCoro::Task<CloudResult<ReplyBody>> CloudAccount::revoke(QString accessToken)
{
    // Scope "local" ends this session only; other devices stay signed in.
    auto api = m_api;
    QList<QueryItem> query {{QStringLiteral("scope"), QStringLiteral("local")}};
    auto call = api->request(QStringLiteral("auth/v1/logout"), "POST", std::move(query), accessToken, std::nullopt,
        std::nullopt, m_lifetime);
    co_return co_await std::move(call);
}

QCoro::Task<void> CloudAccount::signIn(QString email, QString password)
{
    // No switch while another switch, a load or a sync is running, while the caller forbids it, or
    // while storage is unusable.
    if (m_loading || m_authenticating || m_syncing || !maySwitch() || !m_storageOK)
        co_return;
    setAuthenticating(true);
    setMessage(QString());

    const QString trimmed = email.trimmed();
    // Only a minimal check: an address without '@' or an empty password is refused before any
    // network call.
    if (!trimmed.contains(u'@') || password.isEmpty()) {
        setMessage(QStringLiteral("Enter your email and password."));
        setAuthenticating(false);
        co_return;
    }
    QPointer<CloudAccount> self(this);
    // The present owner's replica must reach disk first; on failure writeEnded() has already set
    // the message.
    auto writing = persisted();
    const bool written = co_await std::move(writing);
    if (!self)
        co_return;
    if (!written) {
        setAuthenticating(false);
        co_return;
    }

    auto api = m_api;
    auto call = api->signIn(trimmed, password, m_lifetime);
    const CloudResult<CloudCredential> signedIn = co_await std::move(call);
    if (!self)
        co_return;
    if (!signedIn) {
        setMessage(signedIn.error().description());
        setAuthenticating(false);
        co_return;
    }
    const CloudCredential &credential = *signedIn;

    // Switching is checked again because the network call may have taken long.
    if (!maySwitch()) {
        // A live session began meanwhile: the new session is given back at once.
        auto revoking = revoke(credential.access_token);
        (void)co_await std::move(revoking);
        if (self)
            setAuthenticating(false);
        co_return;
    }

    // The replica is read before the credential is saved, so a read failure leaves the previous
    // credential on disk.
    auto loaded = m_storage->readReplica(credential.user.id);
    if (!loaded) {
        setMessage(loaded.error().description());
        setAuthenticating(false);
        co_return;
    }
    auto storage = m_storage;
    auto saving = storage->saveCredential(credential);
    const auto saved = co_await std::move(saving);
    if (!self)
        co_return;
    if (!saved) {
        setMessage(saved.error().description());
        setAuthenticating(false);
        co_return;
    }

    // A new epoch makes journal passes of the previous owner stop.
    m_epoch = m_env.makeId();
    m_credential = credential;
    setUser(credential.user);
    setReplica(*loaded);
    setRequiresLogin(false);
    setRestoringSession(false);
    setLastSync(std::nullopt);
    m_lastPersisted = *loaded;
    m_lastPersistedOwner = credential.user.id;
    forgetWrites();
    handKnowledge(m_replica.knowledge.active());
    setStatus(QStringLiteral("Signed in · syncing…"));
    // Called directly because beginSync() ignores m_authenticating, which is still true here;
    // requestSync() would refuse.
    beginSync();
    setAuthenticating(false);
}

QCoro::Task<void> CloudAccount::signOut()
{
    if (m_loading || m_authenticating || m_syncing || !maySwitch() || !m_storageOK)
        co_return;
    setAuthenticating(true);
    QPointer<CloudAccount> self(this);
    // The current owner's replica must be on disk before the owner changes.
    auto writing = persisted();
    const bool written = co_await std::move(writing);
    if (!self)
        co_return;
    if (!written) {
        setAuthenticating(false);
        co_return;
    }

    // The guest replica is read before the credential is cleared, so a read failure changes
    // nothing.
    auto guest = m_storage->readReplica(std::nullopt);
    if (!guest) {
        setMessage(guest.error().description());
        setAuthenticating(false);
        co_return;
    }
    auto storage = m_storage;
    auto removing = storage->saveCredential(std::nullopt);
    const auto removed = co_await std::move(removing);
    if (!self)
        co_return;
    if (!removed) {
        setMessage(removed.error().description());
        setAuthenticating(false);
        co_return;
    }

    // The token is taken before the credential is reset so the session can still be revoked
    // afterwards.
    const std::optional<QString> accessToken
        = m_credential ? std::optional<QString>(m_credential->access_token) : std::nullopt;
    m_epoch = m_env.makeId();
    m_credential.reset();
    setUser(std::nullopt);
    setReplica(*guest);
    setRequiresLogin(false);
    setRestoringSession(false);
    setLastSync(std::nullopt);
    m_lastPersisted = *guest;
    m_lastPersistedOwner.reset();
    forgetWrites();
    // The knowledge given at construction returns, not anything from the signed-out account.
    handKnowledge(m_guestKnowledge);
    setStatus(QString::fromUtf16(localWorkspaceStatus));

    // The local switch stands whatever the backend answers.
    if (accessToken) {
        auto revoking = revoke(*accessToken);
        const auto revoked = co_await std::move(revoking);
        if (!self)
            co_return;
        if (!revoked)
            setMessage(revokeText);
    }
    setAuthenticating(false);
}

// --- persistence ---

bool CloudAccount::persist()
{
    // With the account disabled nothing is written and the call reports success.
    if (!m_enabled)
        return true;
    if (!m_storageOK)
        return false;
    (void)queueWrite();
    // The write just queued runs asynchronously; this reports whether the most recent write that
    // already ended failed.
    return !m_writeFailed;
}

QCoro::Task<bool> CloudAccount::persisted()
{
    if (!m_enabled)
        co_return true;
    if (!m_storageOK)
        co_return false;
    std::optional<QFuture<ReplicaWriter::Outcome>> pending = queueWrite();
    if (!pending)
        co_return true; // loaded from disk and unchanged since
    // queueWrite() has just set or kept the counter at the ticket of the awaited write.
    const qint64 ticket = m_writeTicket;
    QPointer<CloudAccount> self(this);
    QFuture<ReplicaWriter::Outcome> future = std::move(*pending);
    const ReplicaWriter::Outcome outcome = co_await future;
    if (!self)
        co_return false;
    // Called here because the continuation from queueWrite() may not have run yet; writeEnded()
    // ignores the second arrival.
    writeEnded(ticket, outcome);
    co_return outcome.has_value();
}

std::optional<QFuture<ReplicaWriter::Outcome>> CloudAccount::queueWrite()
{
    const std::optional<QUuid> owner = userId();
    // Same owner and same content: the earlier write, or none after a load or switch, is handed
    // back instead of writing again.
    if (m_lastPersistedOwner == owner && m_lastPersisted && *m_lastPersisted == m_replica)
        return m_lastWrite;
    m_lastPersisted = m_replica;
    m_lastPersistedOwner = owner;
    const qint64 ticket = ++m_writeTicket;
    QFuture<ReplicaWriter::Outcome> written = m_writer->write(m_replica, owner);
    m_lastWrite = written;
    (void)written.then(this, [this, ticket](const ReplicaWriter::Outcome &outcome) { writeEnded(ticket, outcome); });
    return written;
}

void CloudAccount::writeEnded(qint64 ticket, const ReplicaWriter::Outcome &outcome)
{
    // Reached twice for a write that is awaited: by the waiter and by the continuation.
    if (ticket <= m_lastEndedTicket)
        return;
    // Tickets end in ascending order only: if ticket 4 ends before 3, the later arrival of 3 is
    // ignored.
    m_lastEndedTicket = ticket;
    // Only the newest queued write decides m_writeFailed; older ones can only report their error.
    if (ticket == m_writeTicket) {
        m_writeFailed = !outcome;
        if (!outcome) {
            // Nothing newer is on its way: the next persist() writes again.
            m_lastPersisted.reset();
            m_lastWrite.reset();
        }
    }
    if (!outcome)
        setMessage(QStringLiteral("Could not save local changes. Keep brivane open and export important sessions. ")
            + outcome.error().description());
}

void CloudAccount::forgetWrites()
{
    // The new owner's file is as it was read; writes of the previous owner have ended.
    m_lastWrite.reset();
    m_writeFailed = false;
    // Writes already queued for the previous owner will find their tickets ended and return
    // without touching the flag or the message.
    m_lastEndedTicket = m_writeTicket;
}

} // namespace brivane
