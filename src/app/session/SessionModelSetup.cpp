// Capture setup: the user-started check of screen access and displays, the screen
// permission rules shared with the input loop, and the cloud check of the AI settings.

#include "app/session/SessionModel.h"

#include "app/account/CloudAccount.h"
#include "app/prompting/ModelClient.h"
#include "core/async/AsyncDeadline.h"
#include "core/modelservice/ModelPreferences.h"
#include "platform/screen/ScreenSource.h"

namespace brivane {

namespace {

// A single time limit in seconds covers both the injected display check and loading shareable
// content.
constexpr double sourceDeadlineSeconds = 20;

using SetupError = AnyError<AppError, Cancelled, DeadlineError>;
using ContentResult = std::expected<ShareableContent, AnyError<ScreenSourceError, Cancelled, DeadlineError>>;

// The injected check with the error type the time limit needs.
QCoro::Task<std::expected<int, SetupError>> countDisplays(SessionModel::CaptureSourceCheck check)
{
    // Any error of the injected check is rewrapped as SetupError, so AsyncDeadline can add
    // Cancelled and DeadlineError to the same type.
    auto inner = check();
    auto result = co_await std::move(inner);
    if (!result)
        co_return std::unexpected(SetupError(result.error()));
    co_return *result;
}

QCoro::Task<ContentResult> shareableContent(std::shared_ptr<ScreenSource> source)
{
    // Passes the source's error through into ContentResult, the error type the deadline wrapper
    // returns.
    auto inner = source->shareableContent();
    auto result = co_await std::move(inner);
    if (!result)
        co_return std::unexpected(result.error());
    co_return *result;
}

} // namespace

QCoro::Task<void> SessionModel::refreshSources()
{
    // Ignored while busy or while a session is active.
    if (m_busy || m_active)
        co_return;
    const QUuid id = beginSetup(QStringLiteral("Checking screen access…"));
    setScreenAccessCheck(ScreenAccessCheck::checking());
    // The token and the shared result are stored on the model, so cancelSetup can cancel this run
    // and wait for it.
    CancelToken token;
    m_setupTask = token;
    SharedResult<bool> done;
    m_setupDone = done;
    runSetup(QPointer<SessionModel>(this), id, token, done);
    (void)co_await done;
}

QUuid SessionModel::beginSetup(const QString &text)
{
    // Each setup gets a fresh id. Later updateSetup and finishSetup calls that carry an older id
    // are ignored.
    const QUuid id = m_env.makeId();
    m_setupID = id;
    setBusy(true);
    setErrorMessage(QString());
    updateSetup(text, id);
    return id;
}

void SessionModel::updateSetup(const QString &text, const QUuid &id)
{
    // Progress from a superseded setup is ignored. The current setup's text goes to progress, to
    // status and to log, which also records it in the journal.
    if (m_setupID != id)
        return;
    setSetupProgress(text);
    setStatus(text);
    log(text);
}

void SessionModel::finishSetup(const QUuid &id)
{
    // Only the current setup clears busy and its stored token and result.
    if (m_setupID != id)
        return;
    setBusy(false);
    setSetupProgress(QString());
    m_setupTask.reset();
    m_setupDone.reset();
    m_setupID.reset();
}

// Parameters are taken by value because the coroutine outlives its caller. done is set on every
// exit, so the awaits in refreshSources and cancelSetup always end.
QCoro::Task<void> SessionModel::runSetup(
    QPointer<SessionModel> self, QUuid id, CancelToken cancel, SharedResult<bool> done)
{
    if (!self) {
        done.set(true);
        co_return;
    }
    // Starts as 0 displays and is replaced by whichever path runs.
    std::expected<int, SetupError> count = 0;
    // An injected display check runs under the time limit. Otherwise loadSources fills m_content,
    // and the displays are counted from it.
    if (self->m_captureSourceCheck) {
        CaptureSourceCheck check = self->m_captureSourceCheck;
        auto checking = AsyncDeadline::run(
            sourceDeadlineSeconds, QStringLiteral("Screen access"), cancel,
            [check](CancelToken) { return countDisplays(check); }, self->m_env.clock);
        count = co_await std::move(checking);
    } else {
        auto loading = self->loadSources(id, true, cancel);
        auto loaded = co_await std::move(loading);
        if (!loaded)
            count = std::unexpected(loaded.error());
        else
            count = self && self->m_content ? int(self->m_content->displays.size()) : 0;
    }
    if (!self) {
        done.set(true);
        co_return;
    }
    // A count that arrives after cancellation is turned into a Cancelled error.
    if (count && cancel.isCancelled())
        count = std::unexpected(Cancelled {});
    // A successful count updates the check only for the current setup. A count of 0 becomes the
    // no-display error, and any higher count marks access ready with the current time.
    if (count && self->m_setupID == id) {
        if (*count < 1)
            count = std::unexpected(AppError {
                QStringLiteral("No display is available for capture. Check your connected display and try again.")});
        else {
            self->setScreenAccessCheck(ScreenAccessCheck::ready(*count, self->m_env.wallClock->now()));
            self->setStatus(QStringLiteral("Screen access ready"));
        }
    }
    if (!count) {
        // Cancellation shows the cancelled state. Any other error marks the check failed, sets the
        // error message and status, and logs the description.
        if (count.error().is<Cancelled>()) {
            self->setScreenAccessCheck(ScreenAccessCheck::cancelled());
            self->setStatus(QStringLiteral("Screen access check cancelled"));
        } else {
            const QString text = count.error().description();
            self->setScreenAccessCheck(ScreenAccessCheck::failed());
            self->setErrorMessage(text);
            self->setStatus(QStringLiteral("Could not verify screen access"));
            self->log(QStringLiteral("Source loading failed · ") + text);
        }
    }
    // Does nothing if a newer setup has replaced this one.
    self->finishSetup(id);
    done.set(true);
}

// Does nothing when no setup is running.
QCoro::Task<void> SessionModel::cancelSetup()
{
    if (!m_setupTask)
        co_return;
    setSetupProgress(QStringLiteral("Cancelling…"));
    // Invalidating the gate epoch makes epoch-guarded loads started meanwhile return Cancelled.
    m_gate.invalidate();
    m_setupTask->cancel();
    // m_setupDone is copied before the await, because finishSetup resets the member while this
    // coroutine waits.
    if (const std::optional<SharedResult<bool>> done = m_setupDone)
        (void)co_await *done;
}

// With an id, progress is shown for that setup. With an epoch, the result is discarded as
// Cancelled if the session moved on during loading.
QCoro::Task<std::expected<void, AnyError<AppError, Cancelled, DeadlineError>>> SessionModel::loadSources(
    std::optional<QUuid> id, bool userInitiated, CancelToken cancel, std::optional<QUuid> epoch)
{
    using Error = AnyError<AppError, Cancelled, DeadlineError>;
    const QPointer<SessionModel> self(this);
    if (id)
        updateSetup(QStringLiteral("Checking Screen & System Audio Recording access…"), *id);
    if (cancel.isCancelled())
        co_return std::unexpected(Error(Cancelled {}));
    const std::shared_ptr<ScreenSource> source = m_env.screen.source;
    const bool granted = source->preflightAccess();
    // Sets the permission help text and returns an AppError carrying that same text.
    const auto fail = [this](const QString &text) {
        setScreenPermissionHelp(text);
        return std::unexpected(Error(AppError {text}));
    };
    // The permission gate picks the action. The requestAccess path asks once and rechecks right
    // away, failing with the unavailable help if access is still missing.
    switch (m_screenPermission.action(granted, userInitiated)) {
    case ScreenPermissionGate::Action::restart:
        co_return fail(screenRejectedHelp);
    case ScreenPermissionGate::Action::loadSources:
        break;
    case ScreenPermissionGate::Action::openSettings:
        co_return fail(screenUnavailableHelp);
    case ScreenPermissionGate::Action::requestAccess:
        source->requestAccess();
        if (!source->preflightAccess())
            co_return fail(screenUnavailableHelp);
        break;
    }
    // The help is cleared once the gate lets loading go ahead.
    setScreenPermissionHelp(QString());

    auto loading = AsyncDeadline::run(
        sourceDeadlineSeconds, QStringLiteral("Screen & System Audio Recording access"), cancel,
        [source](CancelToken) { return shareableContent(source); }, m_env.clock);
    const ContentResult content = co_await std::move(loading);
    // A destroyed model or a changed epoch yields Cancelled even when loading succeeded.
    if (!self || (epoch && !self->guard(*epoch)))
        co_return std::unexpected(Error(Cancelled {}));
    if (content) {
        // A cancellation that arrives after a successful load also yields Cancelled, and m_content
        // is left unchanged.
        if (cancel.isCancelled())
            co_return std::unexpected(Error(Cancelled {}));
        // This cached content is what refreshScreen captures from and what runSetup counts
        // displays in.
        m_content = *content;
        if (userInitiated)
            log(QStringLiteral("Capture ready · system audio / ") + QString::number(m_content->displays.size())
                + QStringLiteral(" displays"));
        co_return {};
    }
    if (content.error().is<Cancelled>())
        co_return std::unexpected(Error(Cancelled {}));
    // Errors that are not ScreenSourceError, such as a deadline, are logged under this domain with
    // code 0.
    QString domain = QStringLiteral("brivane.deadline");
    int code = 0;
    if (const ScreenSourceError *error = content.error().as<ScreenSourceError>()) {
        domain = error->errorDomain;
        code = error->code;
    }
    log(QStringLiteral("Capture sources error · ") + domain + QStringLiteral(" / ") + QString::number(code));
    // A user refusal is remembered by the gate, drops the cached content and shows the rejected
    // help.
    if (domain == ScreenSourceError::domain && code == ScreenSourceError::userDeclined) {
        m_screenPermission.captureRejected();
        m_content.reset();
        co_return fail(screenRejectedHelp);
    }
    co_return std::unexpected(Error(AppError {QStringLiteral("Could not load capture sources: ")
        + content.error().description() + QStringLiteral(". Available displays will reconnect automatically.")}));
}

// Only refreshes or clears help that is already shown; it never raises help where none is
// displayed.
void SessionModel::checkScreenPermission()
{
    if (m_busy || m_active)
        return;
    const bool granted = m_env.screen.source->preflightAccess();
    if (m_screenPermission.rejectedByCapture || !granted) {
        if (m_screenPermissionHelp.isEmpty())
            return;
        setScreenPermissionHelp(m_screenPermission.rejectedByCapture ? screenRejectedHelp : screenUnavailableHelp);
        return;
    }
    if (m_screenPermissionHelp.isEmpty())
        return;
    // The error line is cleared only if it is showing the same help text that is being withdrawn.
    if (m_errorMessage == m_screenPermissionHelp)
        setErrorMessage(QString());
    setScreenPermissionHelp(QString());
    setStatus(QStringLiteral("Screen access is available · load sources to continue"));
}

void SessionModel::repairScreenPermission()
{
    // Ignored while a session is active or setup is busy.
    if (m_active || m_busy)
        return;
    // No repair helper ships for this system: the failure path tells the user what to do.
    setErrorMessage(QStringLiteral("Could not open the repair helper. Quit this app and double-click Repair Screen "
                                   "Permission.command beside brivane.app."));
}

QCoro::Task<void> SessionModel::testConnection()
{
    const QPointer<SessionModel> self(this);
    const auto credential = m_account->sharedCredential();
    // Needs a shared credential and no check already running.
    if (!credential || m_testingConnection)
        co_return;
    setTestingConnection(true);
    setConnectionStatus(QStringLiteral("Checking cloud AI…"));
    // The model is read again at each use, so the final status names the model current at the end
    // of the check.
    const auto quickModel
        = [this] { return m_account->replica().modelPreferences.value_or(ModelPreferences {}).quick.model; };
    const std::optional<QUuid> owner = userId();
    // An account that changed meanwhile is not asked for.
    const std::function<bool()> sameOwner = [self, owner] { return self && self->userId() == owner; };
    auto verifying = m_client->verify(credential->access_token, quickModel(), {}, sameOwner);
    const auto verified = co_await std::move(verifying);
    if (!self)
        co_return;
    if (userId() != owner) {
        // The account changed during the check: its answer is not this account's.
        setConnectionStatus(QStringLiteral("Not checked"));
    } else if (!verified) {
        setConnectionStatus(verified.error().description());
        log(QStringLiteral("Cloud connection check: ") + verified.error().description());
    } else {
        setConnectionStatus(QStringLiteral("Connected · cloud AI · ") + quickModel());
    }
    // Cleared on every path where the model still exists.
    setTestingConnection(false);
}

} // namespace brivane
