/*
 * Runs one insight request as a chain of coroutines. runTask waits one event-loop turn and for any
 * earlier cancellation to complete, then runPhases steps through routing, registering the
 * operation, and either a Python test or optional public-source research followed by the insight
 * request. Phases hold the coordinator as a QPointer and check it after their own awaits,
 * reporting Cancelled if it is gone. They also compare m_id and the question tracker's id and
 * revision with values captured earlier, so a replaced or overtaken run fails as Cancelled or
 * STALE instead of showing out-of-date results. Failures come back to runTask, which classifies
 * them by the service codes in their text and records the outcome and a status line; successes end
 * in display, which finishes the run as displayed.
 */
#include "app/insights/InsightCoordinator.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/insights/PythonExecution.h"
#include "core/policy/AnswerSection.h"

#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <cmath>

namespace brivane {

namespace {

using Phase = std::expected<void, InsightError>;

// The service's error codes; their order decides which of several a message is recorded as.
constexpr std::array<const char16_t *, 9> errorCodes {u"RATE_LIMIT", u"BUSY", u"UNAUTHORIZED", u"DISABLED",
    u"BUDGET", u"TIMED_OUT", u"STALE", u"CANCELLED", u"UNKNOWN_RESULT"};

// Only three codes get their own wording; every other code, including REQUEST_FAILED and
// CANCELLED, falls to the generic last line.
QString statusForCode(const QString &code)
{
    if (code == u"RATE_LIMIT")
        return QStringLiteral("Insights allowance reached. Captions and quick prompts continue.");
    if (code == u"BUSY")
        return QStringLiteral("Another Insights task is still active. Try again shortly.");
    if (code == u"UNKNOWN_RESULT")
        return QStringLiteral("Connection interrupted; result unknown. It was not retried.");
    return QStringLiteral("Insight unavailable. Captions and quick prompts continue.");
}

// Local failures made here with a code word such as STALE go through the same text search in
// runTask as the service's own messages.
InsightError fault(const QString &message)
{
    return InsightError(AppError {message});
}

// A non-array gives an empty list, and so does an array holding any non-string element: ["a", 1]
// yields {}, not ["a"].
QStringList stringsOrEmpty(const QJsonValue &value)
{
    QStringList strings;
    if (!value.isArray())
        return strings;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return {};
        strings.append(element.toString());
    }
    return strings;
}

// A result member that must be a list of T: absent is an empty list, anything else that
// does not decode fails.
template <class Decode>
auto decodeList(const QJsonObject &result, const QString &key, Decode &&decode)
    -> std::expected<QList<typename std::invoke_result_t<Decode, const QJsonValue &>::value_type>, InsightError>
{
    using T = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
    // JsonReader reads members of an object, so the value is copied into a one-key holder. Only an
    // absent key becomes []; null or a non-array value still reaches the reader and fails.
    QJsonObject holder;
    const QJsonValue value = result.value(key);
    holder.insert(key, value.isUndefined() ? QJsonValue(QJsonArray()) : value);
    JsonReader reader(holder, QStringLiteral("result"));
    QList<T> list = reader.list(key, decode);
    if (!reader.ok())
        return std::unexpected(InsightError(*reader.error()));
    return list;
}

// Numbers, null and other non-strings read as absent, so callers fall back to their defaults.
std::optional<QString> stringMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The quick prompts the context says are shown, when it lists them as strings; ids that do not
// parse are dropped.
std::optional<QList<QUuid>> shownQuickPrompts(const QJsonObject &context)
{
    const QJsonValue shown = context.value(QStringLiteral("displayedQuickPromptIDs"));
    if (!shown.isArray())
        return std::nullopt;
    const QJsonArray list = shown.toArray();
    // One non-string element rejects the whole list, leaving the run's recorded ids unchanged,
    // whereas a string that is not a UUID is only skipped.
    if (!std::all_of(list.begin(), list.end(), [](const QJsonValue &value) { return value.isString(); }))
        return std::nullopt;
    QList<QUuid> ids;
    for (const QJsonValue &value : list) {
        if (const auto id = parseUuid(value.toString()))
            ids.append(*id);
    }
    return ids;
}

// Resumes the caller from a zero-delay timer, so the code after the await runs only once the
// current call stack has returned to the event loop.
QCoro::Task<void> nextTurn()
{
    OneShot<bool> turn;
    QTimer::singleShot(0, QCoreApplication::instance(), [turn] { turn.set(true); });
    co_await turn;
}

} // namespace

// Takes the coordinator as a QPointer and the inputs by shared_ptr because the coordinator may be
// destroyed while this coroutine is suspended.
QCoro::Task<void> InsightCoordinator::runTask(QPointer<InsightCoordinator> self, std::shared_ptr<RunInputs> inputs)
{
    co_await nextTurn();
    // Phase 0: the hand-over from an earlier run's cancel request.
    if (!self)
        co_return;
    // An earlier run's cancellation still in progress is awaited before this run starts; the
    // coordinator can vanish during the wait, hence the second check.
    if (std::shared_ptr<SharedCompletion> earlier = self->m_cancellation) {
        auto waiting = earlier->wait();
        co_await std::move(waiting);
        if (!self)
            co_return;
    }

    auto phases = self->runPhases(inputs);
    const Phase outcome = co_await std::move(phases);
    // On success the phases have already recorded the run's outcome, so nothing is left to do
    // here.
    if (outcome || !self)
        co_return;

    // The failure path.
    const QUuid runId = inputs->runId;
    // A newer run now owns m_id; writing this run's failure would overwrite the newer run's state.
    if (self->m_id != runId)
        co_return;
    if (!inputs->cancel.isCancelled()) {
        // Unless cancelled, sends a status request for the operation (no body) under the run's
        // token and ignores the reply; the coordinator and run id must be checked again
        // afterwards.
        auto status = self->json(QStringLiteral("operations/") + uuidUpper(runId), std::nullopt, inputs->cancel);
        (void)co_await std::move(status);
        if (!self || self->m_id != runId)
            co_return;
    }
    const bool cancelled = inputs->cancel.isCancelled();
    const QString message = outcome.error().description();
    InsightOutcome ending = InsightOutcome::failed;
    QString code = QStringLiteral("REQUEST_FAILED");
    if (cancelled) {
        ending = InsightOutcome::cancelled;
        code = QStringLiteral("CANCELLED");
    } else {
        // The outcome comes from the first of TIMED_OUT, CANCELLED, STALE found in the text; the
        // code is the first errorCodes entry found. For example, "STALE: BUSY" ends as stale with
        // code BUSY, because BUSY comes earlier in the array. A message containing none of the
        // codes keeps REQUEST_FAILED.
        if (message.contains(u"TIMED_OUT"))
            ending = InsightOutcome::timed_out;
        else if (message.contains(u"CANCELLED"))
            ending = InsightOutcome::cancelled;
        else if (message.contains(u"STALE"))
            ending = InsightOutcome::stale;
        for (const char16_t *candidate : errorCodes) {
            if (message.contains(QStringView(candidate))) {
                code = QString::fromUtf16(candidate);
                break;
            }
        }
    }
    // The outcome is recorded before the status line is set from the chosen code.
    self->finish(runId, ending, code);
    self->setStatus(statusForCode(code));
}

// Stops at the first failing phase and returns its error. A Python request ends after Phase 4a, so
// it never does research or the insight request.
QCoro::Task<std::expected<void, InsightError>> InsightCoordinator::runPhases(std::shared_ptr<RunInputs> inputs)
{
    // Phase 1: starting point.
    if (inputs->cancel.isCancelled())
        co_return std::unexpected(InsightError(Cancelled {}));
    // Without a routing context the focus is the tracker's current question and revision, the
    // run's own searchRequested flag and the given intent.
    RunFocus focus {m_tracker.id(), m_tracker.revision(), inputs->run.searchRequested, inputs->intent};

    // Phase 2: routing.
    if (inputs->routingContext) {
        auto routing = routingPhase(inputs);
        auto routed = co_await std::move(routing);
        if (!routed)
            co_return std::unexpected(routed.error());
        focus = std::move(*routed);
    }

    // Phase 3: registration of the operation.
    auto registering = registrationPhase(inputs, focus.questionId, focus.questionRevision, focus.web);
    const Phase registered = co_await std::move(registering);
    if (!registered)
        co_return registered;

    // Phase 4a: the cloud Python test.
    if (inputs->python) {
        auto python = pythonPhase(inputs, focus.questionId, focus.questionRevision);
        co_return co_await std::move(python);
    }

    // Phase 4b: public-source research.
    std::optional<QString> researchHandle;
    // Research needs both the web flag and an intent. Routing sets web only when an intent exists,
    // but the unrouted focus takes both values from the inputs.
    if (focus.web && focus.researchIntent) {
        auto research = researchPhase(inputs, *focus.researchIntent);
        auto researched = co_await std::move(research);
        if (!researched)
            co_return std::unexpected(researched.error());
        researchHandle = std::move(*researched);
    }

    // Phase 5: the insight itself.
    auto insights = insightsPhase(inputs, focus.questionId, researchHandle);
    co_return co_await std::move(insights);
}

// Asks the service to interpret the conversation, feeds its answer into the question tracker and
// policy, and returns the focus that the later phases use.
QCoro::Task<std::expected<InsightCoordinator::RunFocus, InsightError>> InsightCoordinator::routingPhase(
    std::shared_ptr<RunInputs> inputs)
{
    QPointer<InsightCoordinator> self(this);
    const CancelToken &cancel = inputs->cancel;
    setStatus(QStringLiteral("Identifying the current question…"));
    auto call = route(*inputs->routingContext, inputs->credential, cancel);
    auto routed = co_await std::move(call);
    if (!self)
        co_return std::unexpected(InsightError(Cancelled {}));
    if (!routed)
        co_return std::unexpected(routed.error());
    if (cancel.isCancelled())
        co_return std::unexpected(InsightError(Cancelled {}));
    // Newer context arrived during the call. For example, routing started at revision 5 while
    // revision 6 has since been observed gives STALE.
    if (inputs->routingRevision < m_lastObservedRevision)
        co_return std::unexpected(fault(QStringLiteral("STALE")));
    const Interpretation &interpretation = *routed;
    // This message carries no service code, so runTask classifies it as REQUEST_FAILED.
    if (interpretation.question.trimmed().isEmpty())
        co_return std::unexpected(fault(QStringLiteral("No complete question yet")));
    // A missing relation is treated as "same".
    m_tracker.observe(interpretation.question, interpretation.question_relation.value_or(QStringLiteral("same")),
        interpretation.invalidates_previous);
    RunFocus focus;
    focus.questionId = m_tracker.id();
    focus.questionRevision = m_tracker.revision();
    // The previous policy is an input, so a resolved policy can depend on the one before it.
    m_policy = QuestionPolicy::resolve(interpretation.question_type, interpretation.question,
        inputs->settings.interviewType, inputs->settings.role, interpretation.deep_need,
        interpretation.external_evidence_need, m_policy, interpretation.question_relation);
    // The intent is kept only where the policy allows web. m_latestIntent is recorded even when
    // the web-search setting is off.
    focus.researchIntent = m_policy->allowsWeb() ? interpretation.public_search_intent : std::nullopt;
    m_latestIntent = focus.researchIntent;
    // The web flag needs the user setting, an intent, and search not disabled on the coordinator.
    focus.web = inputs->settings.webSearch() && focus.researchIntent.has_value() && !m_searchDisabled;
    const QString question = graphemePrefix(interpretation.question, 2000);
    m_recorder.update(inputs->runId, [&](InsightRun &run) {
        run.questionID = focus.questionId;
        run.questionRevision = focus.questionRevision;
        run.question = question;
        run.searchRequested = focus.web;
    });
    // Persists the recorder's run after it is updated with the routed question.
    persist();
    co_return focus;
}

// Registers the run with the service as an operation, sending the time left, the question
// identity, the web flag and the policy. The reply may name a model and effort, which are
// recorded.
QCoro::Task<std::expected<void, InsightError>> InsightCoordinator::registrationPhase(
    std::shared_ptr<RunInputs> inputs, QUuid questionId, qint64 questionRevision, bool web)
{
    QPointer<InsightCoordinator> self(this);
    const QUuid runId = inputs->runId;
    setStatus(QStringLiteral("Preparing a deeper look…"));
    const double elapsed = elapsedMs();
    // The budget is 120000 ms minus elapsed, truncated and floored at 1. For example, elapsed
    // 119999.6 gives trunc(0.4) = 0, sent as 1; elapsed 130000 gives -10000, also sent as 1.
    const qint64 remaining = std::max<qint64>(1, qint64(std::trunc(120000.0 - elapsed)));
    const QJsonObject registration {
        {QStringLiteral("id"), uuidUpper(runId)},
        {QStringLiteral("sessionID"), uuidUpper(m_sessionID)},
        {QStringLiteral("questionID"), uuidUpper(questionId)},
        {QStringLiteral("questionRevision"), questionRevision},
        {QStringLiteral("remainingMs"), remaining},
        {QStringLiteral("web"), web},
        {QStringLiteral("policy"), (m_policy ? *m_policy : inputs->startPolicy).toJson()},
    };
    auto registering = json(QStringLiteral("operations"), registration, inputs->cancel);
    auto registered = co_await std::move(registering);
    if (!self)
        co_return std::unexpected(InsightError(Cancelled {}));
    if (!registered)
        co_return std::unexpected(registered.error());
    const std::optional<QString> model = stringMember(*registered, QStringLiteral("model"));
    const std::optional<QString> effort = stringMember(*registered, QStringLiteral("effort"));
    // Only members present as strings overwrite the run's model and effort.
    m_recorder.update(runId, [&](InsightRun &run) {
        if (model)
            run.model = *model;
        if (effort)
            run.effort = *effort;
    });
    co_return {};
}

// Streams research in a separate coroutine under its own CancelToken, which is stored in
// m_researchTask rather than tied to the run's token, then awaits the result through done.
QCoro::Task<std::expected<std::optional<QString>, InsightError>> InsightCoordinator::researchPhase(
    std::shared_ptr<RunInputs> inputs, PublicSearchIntent intent)
{
    QPointer<InsightCoordinator> self(this);
    const QUuid runId = inputs->runId;
    setStatus(QStringLiteral("Checking public sources…"));
    const QJsonObject body {
        {QStringLiteral("operationID"), uuidUpper(runId)},
        {QStringLiteral("intent"), intent.toJson()},
        {QStringLiteral("debug"), true},
    };
    OneShot<StreamResult> done;
    const CancelToken researchCancel;
    m_researchTask = researchCancel;
    researchTask(self, body, runId, researchCancel, done);
    StreamResult research = co_await done;
    if (!self)
        co_return std::unexpected(InsightError(Cancelled {}));
    if (research) {
        const std::optional<QString> handle = stringMember(*research, QStringLiteral("researchHandle"));
        // Search may have been disabled while research ran; the handle is then dropped.
        const std::optional<QString> researchHandle = m_searchDisabled ? std::nullopt : handle;
        m_researchTask.reset();
        co_return researchHandle;
    }
    // On failure, a cancelled run stops as Cancelled and a run past 120000 ms fails with the
    // research error. Otherwise the run continues without evidence and an empty handle.
    if (inputs->cancel.isCancelled())
        co_return std::unexpected(InsightError(Cancelled {}));
    if (elapsedMs() >= 120000)
        co_return std::unexpected(research.error());
    setStatus(QStringLiteral("Continuing without verified web evidence…"));
    m_researchTask.reset();
    co_return std::optional<QString>();
}

// Each path sets done, including when the coordinator has vanished before the stream starts, so
// the awaiting researchPhase is resumed.
QCoro::Task<void> InsightCoordinator::researchTask(
    QPointer<InsightCoordinator> self, QJsonObject body, QUuid runId, CancelToken cancel, OneShot<StreamResult> done)
{
    co_await nextTurn();
    if (!self) {
        done.set(std::unexpected(InsightError(Cancelled {})));
        co_return;
    }
    auto call = self->stream(QStringLiteral("research"), body, runId, cancel);
    StreamResult result = co_await std::move(call);
    done.set(std::move(result));
}

// Sends the Python request with a minimal snapshot: no displayed prompts, no transcript event and
// an empty context. It then checks that the run and question are still current and that the
// returned execution matches the request, and shows the result as a card.
QCoro::Task<std::expected<void, InsightError>> InsightCoordinator::pythonPhase(
    std::shared_ptr<RunInputs> inputs, QUuid questionId, qint64 questionRevision)
{
    QPointer<InsightCoordinator> self(this);
    const QUuid runId = inputs->runId;
    const PythonRequest &request = *inputs->python;
    setStatus(QStringLiteral("Running Python tests…"));
    QJsonObject snapshot {
        {QStringLiteral("sessionEpoch"), uuidUpper(m_sessionID)},
        {QStringLiteral("questionID"), uuidUpper(questionId)},
        {QStringLiteral("questionRevision"), questionRevision},
        {QStringLiteral("contextRevision"), inputs->routingRevision},
        {QStringLiteral("displayedQuickPromptIDs"), QJsonArray()},
        {QStringLiteral("lastIncludedTranscriptEventID"), QJsonValue::Null},
        {QStringLiteral("sessionTime"), inputs->sessionTime},
        {QStringLiteral("context"), QString()},
        {QStringLiteral("question"), inputs->run.question},
        {QStringLiteral("language"), inputs->settings.language},
    };
    const QJsonObject body {
        {QStringLiteral("operationID"), uuidUpper(runId)},
        {QStringLiteral("snapshot"), snapshot},
        {QStringLiteral("python"), request.toJson()},
        {QStringLiteral("debug"), true},
    };
    auto call = stream(QStringLiteral("python"), body, runId, inputs->cancel);
    auto result = co_await std::move(call);
    if (!self)
        co_return std::unexpected(InsightError(Cancelled {}));
    if (!result)
        co_return std::unexpected(result.error());
    if (inputs->cancel.isCancelled())
        co_return std::unexpected(InsightError(Cancelled {}));
    // The run was replaced or the question moved on during the stream, so the result is reported
    // as STALE.
    if (m_id != runId || m_tracker.id() != questionId || m_tracker.revision() != questionRevision)
        co_return std::unexpected(fault(QStringLiteral("STALE")));

    const QJsonValue pythonValue = result->value(QStringLiteral("python"));
    // A missing python member decodes as an empty object, so PythonExecution reports the failure
    // itself.
    auto execution = PythonExecution::fromJson(pythonValue.isUndefined() ? QJsonValue(QJsonObject()) : pythonValue);
    if (!execution)
        co_return std::unexpected(InsightError(execution.error()));
    // INVALID_EXECUTION is not in errorCodes, so runTask records it as REQUEST_FAILED.
    if (!execution->matches(request))
        co_return std::unexpected(fault(QStringLiteral("INVALID_EXECUTION")));
    auto sections = decodeList(*result, QStringLiteral("sections"), &AnswerSection::fromJson);
    if (!sections)
        co_return std::unexpected(sections.error());

    // Defaults: the title "Python test run", the execution's limitation as the body, and no
    // sources.
    InsightEntry card = InsightEntry::make(runId, questionId, questionRevision,
        stringMember(*result, QStringLiteral("title")).value_or(QStringLiteral("Python test run")),
        stringMember(*result, QStringLiteral("body")).value_or(execution->limitation),
        stringsOrEmpty(result->value(QStringLiteral("bullets"))), {}, *sections, inputs->sessionTime);
    card.python = *execution;
    // display returns false when onDisplay destroyed the coordinator; the task then returns
    // without touching members.
    if (!display(card, runId))
        co_return {};
    setStatus(QStringLiteral("Python result saved for this code snapshot."));
    co_return {};
}

// Requests the insight at the tracker's current revision, retrying once when the revision changes
// during the call. For example, a request sent at revision 3 whose result arrives at revision 4
// clears the draft and retries at 4. If the revision has moved to 5 by the second result, the run
// is cancelled as stale and the phase returns success.
QCoro::Task<std::expected<void, InsightError>> InsightCoordinator::insightsPhase(
    std::shared_ptr<RunInputs> inputs, QUuid questionId, std::optional<QString> researchHandle)
{
    QPointer<InsightCoordinator> self(this);
    const QUuid runId = inputs->runId;
    bool firstAttempt = true;
    if (inputs->cancel.isCancelled())
        co_return std::unexpected(InsightError(Cancelled {}));
    for (;;) {
        // A replaced run or a different question ends the run as Cancelled, not STALE.
        if (m_id != runId || m_tracker.id() != questionId)
            co_return std::unexpected(InsightError(Cancelled {}));
        const qint64 snapshotRevision = m_tracker.revision();
        // Records the revision each attempt is based on.
        m_recorder.update(runId, [&](InsightRun &run) { run.questionRevision = snapshotRevision; });
        auto contextLookup = insightsContext(inputs, questionId, snapshotRevision);
        auto context = co_await std::move(contextLookup);
        if (!context)
            co_return std::unexpected(context.error());
        QJsonObject body {
            {QStringLiteral("operationID"), uuidUpper(runId)},
            {QStringLiteral("snapshot"), *context},
            {QStringLiteral("debug"), true},
        };
        if (researchHandle)
            body.insert(QStringLiteral("researchHandle"), *researchHandle);
        setStatus(firstAttempt ? QStringLiteral("Considering the latest conversation…")
                               : QStringLiteral("Adapting to your answer…"));
        auto call = stream(QStringLiteral("insights"), body, runId, inputs->cancel);
        auto result = co_await std::move(call);
        if (!self)
            co_return std::unexpected(InsightError(Cancelled {}));
        if (!result)
            co_return std::unexpected(result.error());
        if (m_id != runId || m_tracker.id() != questionId)
            co_return std::unexpected(InsightError(Cancelled {}));
        // A changed revision means the result answers older context, so it is not shown.
        if (m_tracker.revision() != snapshotRevision) {
            if (firstAttempt) {
                setDraft(QString());
                if (inputs->cancel.isCancelled())
                    co_return std::unexpected(InsightError(Cancelled {}));
                firstAttempt = false;
                continue;
            }
            cancel(InsightOutcome::stale, QStringLiteral("Context changed again"));
            co_return {};
        }
        co_return showInsight(runId, questionId, snapshotRevision, *result, *context);
    }
}

// Gets a context object from the snapshot provider, then overwrites its question id, revision and
// text with the tracker's values.
QCoro::Task<std::expected<QJsonObject, InsightError>> InsightCoordinator::insightsContext(
    std::shared_ptr<RunInputs> inputs, QUuid questionId, qint64 snapshotRevision)
{
    QPointer<InsightCoordinator> self(this);
    const QUuid runId = inputs->runId;
    // With no provider set the run fails; that message carries no service code, so it is
    // classified as REQUEST_FAILED.
    if (!snapshot)
        co_return std::unexpected(fault(QStringLiteral("Context unavailable")));
    auto provide = snapshot();
    auto provided = co_await std::move(provide);
    if (!self)
        co_return std::unexpected(InsightError(Cancelled {}));
    // The lookup may take a while: a run cancelled or replaced meanwhile sends nothing.
    if (inputs->cancel.isCancelled() || m_id != runId || m_tracker.id() != questionId)
        co_return std::unexpected(InsightError(Cancelled {}));
    if (!provided)
        co_return std::unexpected(InsightError(provided.error()));
    QJsonObject context = std::move(*provided);
    context.insert(QStringLiteral("questionID"), uuidUpper(questionId));
    context.insert(QStringLiteral("questionRevision"), snapshotRevision);
    context.insert(QStringLiteral("question"), m_tracker.text());
    // Quick prompt ids are recorded only when the context lists them as strings.
    if (const std::optional<QList<QUuid>> ids = shownQuickPrompts(context))
        m_recorder.update(runId, [&](InsightRun &run) { run.quickPromptIDs = *ids; });
    co_return context;
}

// Decodes the insight result into a card and displays it, unless the service explicitly declines
// to show anything.
std::expected<void, InsightError> InsightCoordinator::showInsight(const QUuid &runId, const QUuid &questionId,
    qint64 snapshotRevision, const QJsonObject &result, const QJsonObject &context)
{
    const QJsonValue shouldShow = result.value(QStringLiteral("should_show"));
    // Only an explicit false hides the result; an absent or non-bool should_show counts as show.
    if (shouldShow.isBool() && !shouldShow.toBool()) {
        finish(runId, InsightOutcome::cancelled, QStringLiteral("NO_NEW_VALUE"));
        setStatus(QStringLiteral("Following the conversation"));
        return {};
    }
    auto sections = decodeList(result, QStringLiteral("sections"), &AnswerSection::fromJson);
    if (!sections)
        return std::unexpected(sections.error());
    auto sources = decodeList(result, QStringLiteral("sources"), &InsightSource::fromJson);
    if (!sources)
        return std::unexpected(sources.error());
    // A sessionTime that is not a number is recorded as 0.
    const QJsonValue time = context.value(QStringLiteral("sessionTime"));
    const InsightEntry card = InsightEntry::make(runId, questionId, snapshotRevision,
        stringMember(result, QStringLiteral("title")).value_or(QStringLiteral("Insight")),
        stringMember(result, QStringLiteral("body")).value_or(QString()),
        stringsOrEmpty(result.value(QStringLiteral("bullets"))), *sources, *sections,
        time.isDouble() ? time.toDouble() : 0);
    // The body defaults to empty, so a result without a body fails here after sections and sources
    // have decoded.
    if (card.body.isEmpty())
        return std::unexpected(fault(QStringLiteral("Empty result")));
    if (!display(card, runId))
        return {};
    setStatus(QStringLiteral("Following the conversation"));
    return {};
}

// Appends and notifies without calling onDisplay or finishing any run.
void InsightCoordinator::showEntry(const InsightEntry &card)
{
    m_entries.append(card);
    Q_EMIT entriesChanged();
}

// The card is appended and signalled before onDisplay runs. onDisplay may destroy the coordinator,
// so false means the run was left unfinished.
bool InsightCoordinator::display(const InsightEntry &card, const QUuid &runId)
{
    const QPointer<InsightCoordinator> self(this);
    m_entries.append(card);
    Q_EMIT entriesChanged();
    if (onDisplay)
        onDisplay(card);
    if (!self)
        return false;
    finish(runId, InsightOutcome::displayed, std::nullopt);
    return true;
}

} // namespace brivane
