/*
 * Runs one insight at a time. observe tracks the question and its policy from each interpretation
 * and may start a run automatically. start either admits a run or refuses it with a status. An
 * admitted run is recorded, then three tasks start, each with its own CancelToken: a watchdog, a
 * periodic checkpoint and the main run. cancel stops the tasks, finishes the run, sets the status
 * and tells the service. finish records whether usage and costs are complete, stops the watchdog
 * and checkpoint, and clears m_id. Tasks hold a QPointer to the coordinator plus their run's id,
 * and stop once either no longer matches. When enabled and an owner is known, entries and runs are
 * saved to the journal.
 */
#include "app/insights/InsightCoordinator.h"

#include "app/insights/HttpInsightTransport.h"
#include "core/async/Sleep.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/PrivateFiles.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/insights/SessionAnalysis.h"
#include "core/policy/InterviewPolicySpec.h"
#include "core/policy/PreparationSelector.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

namespace brivane {

namespace {

// The cancel request's transfer time-out is 60 seconds. Its whole exchange, body included, is
// capped at 125 seconds.
constexpr auto requestTimeout = std::chrono::seconds(60);
constexpr auto sessionTimeout = std::chrono::seconds(125);

// Lets the caller return before a new task takes its first step, as a task started on
// the main executor does.
QCoro::Task<void> nextTurn()
{
    OneShot<bool> turn;
    // The timer fires on the next event-loop pass, which is when the awaited flag gets set.
    QTimer::singleShot(0, QCoreApplication::instance(), [turn] { turn.set(true); });
    co_await turn;
}

} // namespace

// Empty options fall back to defaults: the app data root, the HTTP transport, the build-config
// base URL, and the monotonic and system clocks.
InsightCoordinator::InsightCoordinator(Options options, QObject *parent)
    : QObject(parent)
    , m_sessionID(newUuid())
    , m_journal(std::make_unique<InsightJournal>(
          options.dataRoot.isEmpty() ? applicationDataRoot() : std::move(options.dataRoot)))
    , m_network(options.network ? std::move(options.network) : std::make_shared<HttpInsightTransport>())
    , m_persistRuns(options.persistRuns)
    , m_baseUrl(options.serviceBaseUrl.isEmpty() ? BuildConfig::serviceBaseUrl() : std::move(options.serviceBaseUrl))
    , m_clock(options.clock ? std::move(options.clock) : SteadyClock::monotonic())
    , m_wallClock(options.wallClock ? std::move(options.wallClock) : WallClock::system())
{
    // elapsedMs counts from construction until start resets m_began.
    m_began = m_clock->now();
}

InsightCoordinator::~InsightCoordinator()
{
    // Tasks find the coordinator gone at their next check; stop their waits now.
    for (const auto *token : {&m_task, &m_researchTask, &m_watchdog, &m_checkpoint}) {
        if (*token)
            (*token)->cancel();
    }
}

void InsightCoordinator::setStatus(const QString &status)
{
    m_status = status;
    Q_EMIT statusChanged();
}

void InsightCoordinator::setDraft(const QString &draft)
{
    m_draft = draft;
    Q_EMIT draftChanged();
}

void InsightCoordinator::setRunning(bool running)
{
    m_running = running;
    Q_EMIT runningChanged();
}

double InsightCoordinator::elapsedMs() const
{
    // Clamped at 0 in case the injected clock reports an earlier time.
    const double ms = std::chrono::duration<double, std::milli>(m_clock->now() - m_began).count();
    return ms > 0 ? ms : 0.0;
}

QString InsightCoordinator::runKey() const
{
    // For example "<UUID>:3". An automatic start skips any key it has already submitted, so each
    // question revision runs automatically at most once.
    return uuidUpper(m_tracker.id()) + u':' + QString::number(m_tracker.revision());
}

void InsightCoordinator::observe(const Interpretation &interpretation, const Settings &settings,
    const std::optional<CloudCredential> &credential, bool manual, qint64 contextRevision)
{
    // Older revisions are dropped. An equal revision is accepted again.
    if (contextRevision < m_lastObservedRevision)
        return;
    m_lastObservedRevision = contextRevision;

    const std::optional<QuestionPolicy> previous = m_policy;
    m_policy = QuestionPolicy::resolve(interpretation.question_type, interpretation.question,
        settings.interviewType, settings.role, interpretation.deep_need, interpretation.external_evidence_need,
        previous, interpretation.question_relation);
    // A running run goes stale when the policy type changes, or when no earlier policy existed.
    if (m_running && (!previous || previous->type != m_policy->type))
        cancel(InsightOutcome::stale, QStringLiteral("Question strategy changed"));

    // The search intent is kept only when the policy allows web.
    m_latestIntent = m_policy->allowsWeb() ? interpretation.public_search_intent : std::nullopt;

    const QUuid before = m_tracker.id();
    // A missing relation counts as "same".
    m_tracker.observe(interpretation.question, interpretation.question_relation.value_or(QStringLiteral("same")),
        interpretation.invalidates_previous);
    if (m_tracker.id() != before)
        cancel(InsightOutcome::stale, QStringLiteral("Question changed"));

    // Automatic starts need the automatic mode and a policy that allows them. Manual requests
    // always go on to start's own checks.
    if (!manual && !(settings.insightMode() == InsightMode::automatic && m_policy->allowsAutomaticDeep()))
        return;
    start(settings, credential, manual, m_latestIntent, std::nullopt, 0, std::nullopt, std::nullopt, 0);
}

void InsightCoordinator::start(const Settings &settings, const std::optional<CloudCredential> &credential, bool manual,
    const std::optional<PublicSearchIntent> &intent, const std::optional<QString> &routingContext,
    qint64 routingRevision, const std::optional<PythonRequest> &python, const std::optional<QString> &pythonQuestion,
    double sessionTime)
{
    // Admission.
    if (settings.insightMode() == InsightMode::off
        || (m_tracker.text().isEmpty() && !routingContext && !python)) {
        setStatus(QStringLiteral("Choose a question and enable Insights first."));
        return;
    }
    if (!credential) {
        setStatus(QStringLiteral("Sign in to use Insights."));
        return;
    }
    if (m_running)
        return;
    if (python && !python->isValid()) {
        setStatus(QStringLiteral("Enter Python code (up to 8,000 characters)."));
        return;
    }
    // This equals size() >= runLimit. For example, with a limit of 5, a sixth run is refused.
    if (m_recorder.runs().size() > runLimit - 1) {
        setStatus(QStringLiteral("This session has reached its Insights limit."));
        return;
    }
    const QString key = runKey();
    if (!manual && m_submitted.contains(key))
        return;

    // The key is marked for manual runs too, so a later automatic pass skips this revision.
    m_submitted.insert(key);
    // Without an observed policy, the selector is used with empty inputs.
    const QuestionPolicy runPolicy = m_policy ? *m_policy : PreparationSelector::select(settings, {}, {}).policy;
    std::optional<PublicSearchIntent> runIntent;
    // Python runs never search. An explicit intent takes precedence over the latest observed one.
    if (!python && runPolicy.allowsWeb())
        runIntent = intent ? intent : m_latestIntent;
    // A routed request raises the floor for observe, so older interpretations that arrive later
    // are ignored.
    if (routingContext)
        m_lastObservedRevision = std::max(m_lastObservedRevision, routingRevision);
    m_expectedUsage = 0;
    m_receivedUsage = 0;
    m_costsComplete = true;
    const bool web = settings.webSearch();
    m_searchDisabled = !web;

    // The question is capped at 2000 graphemes, with a placeholder when empty.
    const QString question = m_tracker.text().isEmpty() ? QStringLiteral("Current question")
                                                        : graphemePrefix(m_tracker.text(), 2000);
    // The web flag is set only when the setting is on and an intent exists.
    InsightRun run = InsightRun::make(newUuid(), m_tracker.id(), m_tracker.revision(), question,
        web && runIntent.has_value(), m_wallClock->now());
    run.sessionID = m_sessionID;
    run.policyVersion = InterviewPolicySpec::version();
    if (python) {
        run.pythonRequested = true;
        run.question = graphemePrefix(pythonQuestion.value_or(m_tracker.text()), 2000);
    } else {
        run.pythonRequested = false;
    }

    // These must be set before any task runs, because cancel reads m_id and m_token.
    m_id = run.id;
    m_owner = credential->user.id;
    m_token = credential->access_token;
    m_began = m_clock->now();
    setRunning(true);
    setDraft(QString());
    m_recorder.start(run);
    // The started run is saved before any task takes a step.
    persist();

    QPointer<InsightCoordinator> self(this);
    // Each run gets fresh tokens, so cancelling an earlier run's token leaves this run alone.
    m_watchdog = CancelToken();
    watchdogTask(self, run.id, *m_watchdog, m_clock);
    m_checkpoint = CancelToken();
    checkpointTask(self, run.id, *m_checkpoint, m_clock);
    auto inputs = std::make_shared<RunInputs>(RunInputs {run.id, run, settings, *credential, routingContext,
        routingRevision, runIntent, runPolicy, python, sessionTime, CancelToken()});
    // The run task's token is kept in m_task so that cancel can stop it.
    m_task = inputs->cancel;
    runTask(self, std::move(inputs));
}

QCoro::Task<void> InsightCoordinator::watchdogTask(
    QPointer<InsightCoordinator> self, QUuid runId, CancelToken cancel, std::shared_ptr<SteadyClock> clock)
{
    auto sleep = sleepFor(watchdogLimit, cancel, clock);
    const auto slept = co_await std::move(sleep);
    // A cancelled or failed sleep ends quietly. Only the run this watchdog belongs to is timed
    // out.
    if (!slept || cancel.isCancelled())
        co_return;
    if (self && self->m_id == runId)
        self->cancel(InsightOutcome::timed_out, QStringLiteral("Resource safety limit"));
}

QCoro::Task<void> InsightCoordinator::checkpointTask(
    QPointer<InsightCoordinator> self, QUuid runId, CancelToken cancel, std::shared_ptr<SteadyClock> clock)
{
    while (!cancel.isCancelled()) {
        auto sleep = sleepFor(checkpointInterval, cancel, clock);
        const auto slept = co_await std::move(sleep);
        // Each tick stores the elapsed time and saves, so the journal stays current while the run
        // lasts.
        if (!slept || cancel.isCancelled() || !self || self->m_id != runId)
            co_return;
        const double elapsed = self->elapsedMs();
        self->m_recorder.update(runId, [elapsed](InsightRun &run) { run.elapsedMs = elapsed; });
        self->persist();
    }
}

void InsightCoordinator::cancel(InsightOutcome outcome, const QString &reason)
{
    // With no run there is nothing to cancel, and the status stays unchanged.
    if (!m_id)
        return;
    // The id is copied first because finish clears m_id.
    const QUuid runId = *m_id;
    const QString token = m_token;
    if (m_task)
        m_task->cancel();
    if (m_researchTask)
        m_researchTask->cancel();
    finish(runId, outcome, reason);
    setStatus(reason);
    // The service is told only after local state is final, and nothing waits on the reply.
    sendCancelRequest(runId, token);
}

void InsightCoordinator::sendCancelRequest(const QUuid &runId, const QString &token)
{
    HttpRequest request;
    request.url = QUrl(m_baseUrl + QStringLiteral("/api/conversation/operations/") + uuidUpper(runId)
        + QStringLiteral("/cancel"));
    request.method = "POST";
    request.header("Authorization", "Bearer " + token.toUtf8());
    request.transferTimeout = requestTimeout;
    request.resourceTimeout = sessionTimeout;
    // Each cancel request gets a new completion object, and the task keeps its own reference to
    // it.
    m_cancellation = std::make_shared<SharedCompletion>();
    cancelRequestTask(m_network, std::move(request), m_cancellation);
}

QCoro::Task<void> InsightCoordinator::cancelRequestTask(
    std::shared_ptr<InsightTransport> network, HttpRequest request, std::shared_ptr<SharedCompletion> done)
{
    // Deferred so that cancel returns before the request opens.
    co_await nextTurn();
    // Opened with an uncancellable token. The task holds the transport rather than the
    // coordinator, so the request runs on after the coordinator is destroyed.
    std::unique_ptr<ReplyStream> reply = network->open(std::move(request), CancelToken());
    auto status = reply->status();
    const auto head = co_await std::move(status);
    // If no status arrives, the body is not read. done completes either way.
    if (head) {
        // The reply is not read, but the exchange ends with its body.
        for (;;) {
            auto next = reply->next();
            const auto piece = co_await std::move(next);
            if (!piece || piece->end)
                break;
        }
    }
    done->complete();
}

void InsightCoordinator::finish(const QUuid &runId, InsightOutcome outcome, const std::optional<QString> &reason)
{
    // Usage counts only for a displayed run or a NO_NEW_VALUE reason. It is complete only when the
    // counts match, so 2 expected and 1 received gives false.
    const bool countsUsage = outcome == InsightOutcome::displayed || reason == QStringLiteral("NO_NEW_VALUE");
    const bool usageComplete = countsUsage && m_expectedUsage == m_receivedUsage;
    const bool costsComplete = m_costsComplete;
    m_recorder.update(runId, [&](InsightRun &run) {
        run.usageComplete = usageComplete;
        // If any cost was missing, the cost estimate is dropped rather than left low.
        if (!costsComplete)
            run.estimatedCostUSD.reset();
    });
    m_recorder.finish(runId, outcome, elapsedMs(), reason, m_wallClock->now());
    if (m_watchdog)
        m_watchdog->cancel();
    if (m_checkpoint)
        m_checkpoint->cancel();
    // Clearing m_id makes the task checks that compare run ids fail from here on.
    m_id.reset();
    setRunning(false);
    setDraft(QString());
    persist();
}

void InsightCoordinator::disableWebSearch()
{
    // start overwrites this flag from the settings, so it affects only the current run.
    m_searchDisabled = true;
    if (!m_id)
        return;
    webSearchOffTask(QPointer<InsightCoordinator>(this), *m_id);
}

QCoro::Task<void> InsightCoordinator::webSearchOffTask(QPointer<InsightCoordinator> self, QUuid runId)
{
    co_await nextTurn();
    if (!self)
        co_return;
    // If no request can be built, the change counts as unconfirmed and the run is cancelled.
    auto built = self->request(QStringLiteral("operations/") + uuidUpper(runId), std::nullopt);
    bool confirmed = false;
    if (built) {
        built->method = "PATCH";
        std::shared_ptr<InsightTransport> network = self->m_network;
        std::unique_ptr<ReplyStream> reply = network->open(std::move(*built), CancelToken());
        auto status = reply->status();
        const auto head = co_await std::move(status);
        // Only status 200 confirms. Any other status, or none, cancels the run below.
        confirmed = head && *head == 200;
    }
    // Only the run it was sent for is touched: a newer run is none of this reply's business.
    if (!self || self->m_id != runId)
        co_return;
    if (confirmed) {
        // Once confirmed, only the research task stops, and the run itself goes on.
        if (self->m_researchTask)
            self->m_researchTask->cancel();
    } else {
        self->cancel(InsightOutcome::cancelled, QStringLiteral("Web search disabled"));
    }
}

void InsightCoordinator::reset(const std::optional<QUuid> &owner, const QUuid &session)
{
    // Cancels first, while the old run id and token are still in place.
    cancel(InsightOutcome::cancelled, QStringLiteral("Cancelled"));
    m_entries.clear();
    Q_EMIT entriesChanged();
    // A fresh recorder restarts the run count toward the session's limit.
    m_recorder = RunRecorder();
    m_tracker = QuestionTracker();
    // Lets the new session's first interpretation through.
    m_lastObservedRevision = -1;
    m_policy.reset();
    m_latestIntent.reset();
    m_submitted.clear();
    m_owner = owner;
    m_token.clear();
    m_sessionID = session;
    setStatus(QStringLiteral("Ready when you need a deeper look."));
}

void InsightCoordinator::persist()
{
    if (!m_persistRuns || !m_owner)
        return;
    // The generation rises by one with every save call.
    ++m_generation;
    m_journal->save(SessionAnalysis::make(m_entries, m_recorder.runs()), *m_owner, m_sessionID, m_generation);
}

} // namespace brivane
