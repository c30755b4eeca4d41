/*
 * Runs the store's two request sequences, load and action, and the analysis passes that can follow
 * them. Each sequence refuses to start without an owner or while busy, marks the store busy, keeps
 * the current epoch as its ticket and sends through the static call(), which builds, sends and
 * accepts one request. After every await it first checks that the store still exists, then that
 * the ticket, the owner and the cancel token still allow the reply to be applied. Only then does
 * it decode a state into m_state. report() and finish() apply only for the current ticket, so a
 * stale sequence can neither show its failure nor clear the busy flag of a newer one.
 */
#include "app/preparation/PreparationStore.h"

#include "app/account/CloudAccount.h"
#include "core/async/AwaitNamed.h"
#include "core/network/HttpClient.h"
#include "core/preparation/PreparationRequest.h"
#include "core/preparation/PreparationSaved.h"

namespace brivane {

// Delegates with a default Session: the base URL from BuildConfig, a 130 s timeout and newUuid for
// epochs.
PreparationStore::PreparationStore(QObject *parent)
    : PreparationStore(Session {}, parent)
{ }

PreparationStore::PreparationStore(Session session, QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_epoch(m_session.makeId())
{ }

PreparationStore::~PreparationStore() = default;

void PreparationStore::reset(const CloudAccount &account)
{
    // A signed-out account leaves `user` as nullopt, and two nullopts compare equal: a store that
    // has no owner yet and meets a signed-out account keeps its epoch and state.
    std::optional<QUuid> user;
    if (account.user())
        user = account.user()->id;
    if (user == m_owner)
        return;
    m_owner = user;
    // The new epoch turns every ticket in flight stale. Busy is cleared here because the old
    // sequence's finish() will no longer do it.
    m_epoch = m_session.makeId();
    setState(std::nullopt);
    setMessage(QString());
    setBusy(false);
}

void PreparationStore::abandonWork()
{
    // Busy is cleared directly for the same reason as in reset: the abandoned sequence's finish()
    // now finds its ticket stale.
    m_epoch = m_session.makeId();
    setBusy(false);
}

QCoro::Task<void> PreparationStore::load(CloudAccount *account, bool analyze, CancelToken cancel)
{
    if (!account)
        co_return;
    // Reset comes before the busy test, so after a user change the new owner can start at once
    // even while the previous owner's sequence is still awaiting.
    reset(*account);
    // Without an owner, or while busy, nothing is sent and busy, message and state stay as they
    // are.
    if (!m_owner || m_busy)
        co_return;
    setBusy(true);
    // The ticket is taken after reset, so it is the epoch the new owner was given.
    const QUuid ticket = m_epoch;
    setMessage(QString());

    // The coroutine can resume after the store or the account is destroyed. Every resumption tests
    // `self` before any member is touched, and `owner` turns null instead of dangling.
    const QPointer<PreparationStore> self(this);
    const QPointer<CloudAccount> owner(account);
    // credentialOf on a destroyed account gives nullopt, which call turns into a sessionExpired
    // failure without touching the network.
    auto sending = call(m_session, credentialOf(owner), std::nullopt, std::nullopt, cancel);
    auto reply = co_await awaitNamed(sending);
    if (!self)
        co_return;
    // A failure is handed to report and finish before any staleness test, because both of them
    // ignore a stale ticket themselves.
    if (!reply) {
        report(ticket, reply.error());
        finish(ticket);
        co_return;
    }
    // A reply for a stale ticket, another user or a cancelled request is dropped silently: no
    // message, no state.
    if (!isCurrent(ticket) || !ownerMatches(owner) || cancel.isCancelled()) {
        finish(ticket);
        co_return;
    }
    auto decoded = PreparationState::decode(reply->bytes);
    if (!decoded) {
        report(ticket, decoded.error());
        finish(ticket);
        co_return;
    }
    // The state is published before the analysis passes, so the view shows the fetched checklist
    // while they run.
    setState(std::move(*decoded));

    if (analyze) {
        auto analysing = analyzeRemaining(owner, ticket, cancel);
        auto analysed = co_await awaitNamed(analysing);
        if (!self)
            co_return;
        // A Cancelled failure from the passes is reported like any other, as long as the ticket is
        // still current.
        if (!analysed)
            report(ticket, analysed.error());
    }
    finish(ticket);
}

QCoro::Task<std::optional<QString>> PreparationStore::action(
    PreparationAction body, CloudAccount *account, bool analyze, CancelToken cancel)
{
    if (!account)
        co_return std::nullopt;
    reset(*account);
    if (!m_owner || m_busy)
        co_return std::nullopt;
    setBusy(true);
    setMessage(QString());
    const QUuid ticket = m_epoch;

    const QPointer<PreparationStore> self(this);
    const QPointer<CloudAccount> owner(account);
    auto sending = call(m_session, credentialOf(owner), std::move(body), std::nullopt, cancel);
    auto first = co_await awaitNamed(sending);
    if (!self)
        co_return std::nullopt;
    if (!first) {
        report(ticket, first.error());
        finish(ticket);
        co_return std::nullopt;
    }
    if (!isCurrent(ticket) || !ownerMatches(owner) || cancel.isCancelled()) {
        finish(ticket);
        co_return std::nullopt;
    }

    // A reply is told apart by its content: a created material, a state, or something else
    // (a saved target, say) after which the state is fetched.
    auto saved = PreparationSaved::decode(first->bytes);
    // A material id in the reply ends the sequence: the material id is returned and the state is
    // left as it was.
    if (saved && saved->material_id) {
        const QString material = *saved->material_id;
        // `owner` cannot be null here: ownerMatches returned true just above, and there has been
        // no await since.
        owner->requestSync();
        // This check guards against the store having been destroyed while requestSync ran.
        if (!self)
            co_return std::nullopt;
        finish(ticket);
        co_return material;
    }

    // A reply that decodes as a state is used directly. Anything else leads to a second request
    // for the state.
    if (auto state = PreparationState::decode(first->bytes)) {
        setState(std::move(*state));
    } else {
        // A saved target's id names the state to fetch; otherwise the target stays nullopt, as in
        // load.
        std::optional<QString> target;
        if (saved && saved->target)
            target = saved->target->id;
        auto fetching = call(m_session, credentialOf(owner), std::nullopt, std::move(target), cancel);
        auto second = co_await awaitNamed(fetching);
        if (!self)
            co_return std::nullopt;
        if (!second) {
            report(ticket, second.error());
            finish(ticket);
            co_return std::nullopt;
        }
        // Cancellation is not looked at for this second reply.
        if (!isCurrent(ticket) || !ownerMatches(owner)) {
            finish(ticket);
            co_return std::nullopt;
        }
        auto fetched = PreparationState::decode(second->bytes);
        if (!fetched) {
            report(ticket, fetched.error());
            finish(ticket);
            co_return std::nullopt;
        }
        setState(std::move(*fetched));
    }

    if (analyze) {
        auto analysing = analyzeRemaining(owner, ticket, cancel);
        auto analysed = co_await awaitNamed(analysing);
        if (!self)
            co_return std::nullopt;
        if (!analysed)
            report(ticket, analysed.error());
    }
    finish(ticket);
    // Every path that does not return a created material gives nullopt, whether it succeeded or
    // failed.
    co_return std::nullopt;
}

// Each pass posts an analyze action for the current target and takes the reply as the new state.
// The next pass reads that state's needs_analysis and model_available flags again, so the
// service's replies decide when the loop stops. A stale ticket or a changed owner ends it as
// success, so the caller shows nothing. Cancellation found before a pass ends it as Cancelled.
QCoro::Task<std::expected<void, PreparationStore::Failure>> PreparationStore::analyzeRemaining(
    QPointer<CloudAccount> account, QUuid ticket, CancelToken cancel)
{
    const QPointer<PreparationStore> self(this);
    // No limit on the passes: the service decides when the analysis is done.
    while (true) {
        if (!m_state || !m_state->target || !m_state->needs_analysis || !m_state->model_available)
            co_return {};
        if (cancel.isCancelled())
            co_return std::unexpected(Failure(Cancelled {}));
        if (!isCurrent(ticket) || !ownerMatches(account))
            co_return {};

        auto sending = call(
            m_session, credentialOf(account), PreparationAction::analyze(m_state->target->id), std::nullopt, cancel);
        auto reply = co_await awaitNamed(sending);
        if (!self)
            co_return {};
        if (!reply)
            co_return std::unexpected(reply.error());
        // Cancellation noticed only after a reply has arrived ends the loop silently, unlike
        // cancellation before a pass.
        if (!isCurrent(ticket) || !ownerMatches(account) || cancel.isCancelled())
            co_return {};
        auto decoded = PreparationState::decode(reply->bytes);
        if (!decoded)
            co_return std::unexpected(Failure(decoded.error()));
        setState(std::move(*decoded));
    }
}

// Static and fed with copies, so it never reads the store. The steps are: credential, then encoded
// body, then request, then timeout, then send, then accept. The first step that fails gives the
// Failure.
QCoro::Task<std::expected<PreparationStore::Reply, PreparationStore::Failure>> PreparationStore::call(Session session,
    std::optional<CloudCredential> credential, std::optional<PreparationAction> body, std::optional<QString> target,
    CancelToken cancel)
{
    // A missing credential fails here, before anything is encoded or sent.
    if (!credential)
        co_return std::unexpected(Failure(CloudError::sessionExpired()));

    // Without a body `encoded` stays nullopt, and build receives it alongside the optional target.
    std::optional<QByteArray> encoded;
    if (body) {
        auto json = encodeJson(body->toJson());
        if (!json)
            co_return std::unexpected(Failure(json.error()));
        encoded = std::move(*json);
    }
    auto request = PreparationRequest::build(session.serviceBaseUrl, credential->access_token, encoded, target);
    if (!request)
        co_return std::unexpected(Failure(request.error()));
    // The session's timeout applies to each request separately, so an action followed by a fetch
    // and several analysis passes can take longer than one timeout in total.
    request->resourceTimeout = session.resourceTimeout;

    auto sending = HttpClient::send(std::move(*request), std::move(cancel));
    auto response = co_await awaitNamed(sending);
    if (!response)
        co_return std::unexpected(Failure(response.error()));
    // accept decides whether the response counts as a reply. Its error is passed on unchanged
    // inside a Failure.
    auto accepted = PreparationRequest::accept(*response);
    if (!accepted)
        co_return std::unexpected(Failure(accepted.error()));
    co_return Reply {std::move(*accepted)};
}

bool PreparationStore::ownerMatches(const QPointer<CloudAccount> &account) const
{
    // A destroyed account never matches, even when the owner is nullopt.
    if (!account)
        return false;
    std::optional<QUuid> user;
    if (account->user())
        user = account->user()->id;
    return user == m_owner;
}

std::optional<CloudCredential> PreparationStore::credentialOf(const QPointer<CloudAccount> &account)
{
    if (!account)
        return std::nullopt;
    return account->sharedCredential();
}

void PreparationStore::report(const QUuid &ticket, const Failure &failure)
{
    if (isCurrent(ticket))
        setMessage(failure.description());
}

void PreparationStore::finish(const QUuid &ticket)
{
    if (isCurrent(ticket))
        setBusy(false);
}

void PreparationStore::setState(std::optional<PreparationState> state)
{
    // The signal is emitted even when the new value equals the old one, so the view rebuilds its
    // rows on every write.
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void PreparationStore::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT busyChanged();
}

void PreparationStore::setMessage(QString message)
{
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

} // namespace brivane
