/*
 * Sends the prompt pipeline's structured model requests (routing, the combined personal turn,
 * answer generation, history compaction and the connection check) by filling a BudgetedRequest and
 * awaiting the shared transport for a typed reply. Context envelopes are composed on the
 * PromptWorkers pool from a snapshot copy, and every path ends in compose. After each wait, a
 * QPointer to the client and the caller's isCurrent decide whether to go on; a vanished client or
 * a superseded run ends as Cancelled. generate asks once more, with repair instructions, when a
 * required answer comes back empty.
 */
#include "app/prompting/ModelClient.h"

#include "core/async/AwaitNamed.h"
#include "core/async/PromptWorkers.h"
#include "core/context/ContextBuilder.h"
#include "core/foundation/Json.h"
#include "core/modelservice/ModelCatalogue.h"
#include "core/modelservice/ModelChoice.h"
#include "core/policy/ModelInstructions.h"
#include "core/policy/ModelSchemas.h"
#include "core/policy/PersonalRetriever.h"
#include "core/policy/PreparationSelector.h"
#include "core/policy/ScreenTextPolicy.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace brivane {

namespace {

// Fixed output caps for routing, compaction and the connection check; the personal-turn and answer
// budgets come from the quick ModelChoice's outputBudget instead.
constexpr qint64 interpretMaxTokens = 1000;
constexpr qint64 compactMaxTokens = 6000;
constexpr qint64 verifyMaxTokens = 4096;
// Sections the model must always see: never cut, served first.
constexpr qint64 pinnedPriority = 1000;

const QString interpretName = QStringLiteral("interview_event");
const QString hintName = QStringLiteral("interview_hint");
const QString compactName = QStringLiteral("history_extracts");
const QString verifyName = QStringLiteral("connection_check");

// Reported through the transport's onEvent before the second generate attempt; emptyTwiceMessage
// becomes the AppError once both attempts were rejected.
const QString repairNote = QStringLiteral("generate: empty answer violated the output contract; repairing once");
const QString emptyTwiceMessage
    = QStringLiteral("The question was recognized, but AI returned an empty answer twice. Use Answer now to retry.");

// The connection check's reply.
struct ConnectionStatus {
    QString status;

    static JsonResult<ConnectionStatus> fromJson(const QJsonValue &value)
    {
        JsonReader r(value, QStringLiteral("ConnectionStatus"));
        ConnectionStatus reply {r.string(QStringLiteral("status"))};
        return r.finish(std::move(reply));
    }
};

// A caller that no longer wants its answer; none given means always current.
bool stale(const std::function<bool()> &isCurrent)
{
    // An empty function counts as current, so stale({}) is false; only a set function that answers
    // false makes the call stale.
    return isCurrent && !isCurrent();
}

// --- Context ------------------------------------------------------------------------

ContextSection pinned(QString id, QString text)
{
    return ContextSection {std::move(id), std::move(text), pinnedPriority, true, std::nullopt};
}

// A policy already on the snapshot wins; otherwise it is resolved from the router's decision and
// the session settings, the same resolve call PersonalTurn::canUseHint makes.
QuestionPolicy answerPolicy(const HintSnapshot &snapshot, const Interpretation &decision)
{
    if (snapshot.policy)
        return *snapshot.policy;
    return QuestionPolicy::resolve(decision.question_type, decision.question, snapshot.settings.interviewType,
        snapshot.settings.role, decision.deep_need, decision.external_evidence_need, std::nullopt,
        decision.question_relation);
}

// The screen crop goes with an answer only when the screen is in use, the answer is not a
// screen-free personal one, and the run is about the screen or the screen bears on the
// question.
std::optional<ScreenImage> answerImage(const HintSnapshot &snapshot, const Interpretation &decision)
{
    // A screen not in use, or a personal answer that leaves the screen out, sends no image
    // whatever the trigger says.
    if (!snapshot.screenInUse() || snapshot.omitsScreenForPersonalAnswer())
        return std::nullopt;
    // Only two spellings match: a trigger holding "screenshot" or "Screen changed" counts, one
    // spelled "SCREEN" does not.
    const bool aboutScreen = snapshot.trigger.contains(u"screen") || snapshot.trigger.contains(u"Screen");
    // Otherwise the screen text must bear on the question for the crop to go along.
    if (!aboutScreen && !ScreenTextPolicy::relevant(decision.question, snapshot.screenText))
        return std::nullopt;
    return snapshot.screenImage;
}

// The personal turn's policy, and its context with the material retrieved for the newest
// interviewer turn. Pure, for a worker thread.
struct PersonalContext {
    QuestionPolicy policy;
    ContextEnvelope envelope;
};

// The snapshot is taken by value so the retrieval can be stored in its own copy; with
// snapshot.personal set, compose reuses it instead of retrieving again for the tracked question.
PersonalContext personalContext(HintSnapshot snapshot)
{
    const SessionStrategy strategy = PreparationSelector::select(snapshot.settings, snapshot.knowledge, {});
    const ContextEvent *latest = snapshot.latestInterviewerEvent();
    // Retrieval is keyed to the newest interviewer event's text, or an empty question when there
    // is none.
    const QString question = latest ? latest->text : QString();
    snapshot.personal = PersonalRetriever::retrieve(snapshot.knowledge, question, strategy.policy, strategy, {});
    return PersonalContext {strategy.policy, ModelClient::compose(snapshot, ContextWorkload::generate)};
}

} // namespace

ModelClient::ModelClient(QObject *parent)
    : QObject(parent)
    , m_transport(new BudgetedResponsesClient(this))
{ }

ModelClient::ModelClient(BudgetedResponsesClient::Options options, QObject *parent)
    : QObject(parent)
    , m_transport(new BudgetedResponsesClient(std::move(options), this))
{ }

QCoro::Task<std::expected<Interpretation, ModelRequestError>> ModelClient::interpret(HintSnapshot snapshot,
    QString accessToken, std::optional<QUuid> traceGroupID, CancelToken cancel, std::function<bool()> isCurrent)
{
    // The coroutine can resume after the client is destroyed; the guard then reads null and the
    // call ends cancelled instead of touching m_transport.
    QPointer<ModelClient> self(this);
    auto building = build(snapshot, ContextWorkload::interpret);
    ContextEnvelope envelope = co_await awaitNamed(building);
    // Checked once the worker is done, so a run superseded during the build sends no request.
    if (!self || stale(isCurrent))
        co_return std::unexpected(ModelRequestError(Cancelled {}));
    // Gated on capture being enabled and a crop existing, not on screenInUse as answers are;
    // request.image stays empty either way.
    if (snapshot.settings.screenCaptureEnabled() && snapshot.screenImage) {
        // Only the reason is mentioned: routing never sees the picture.
        envelope.prepend(pinned(QStringLiteral("visual-screen"),
            QStringLiteral("A current screen crop is available for answering: ") + snapshot.screenImage->reason()
                + QStringLiteral(". If the relevant question relies on its layout/diagram, choose review rather than "
                                 "ignoring missing OCR details. Do not invent unseen contents.")));
    }

    BudgetedRequest request {
        .accessToken = std::move(accessToken),
        .model = ModelChoice::routing().model,
        .instructions = ModelInstructions::interpret(snapshot.settings.language),
        .envelope = std::move(envelope),
        .workload = ContextWorkload::interpret,
        .name = interpretName,
        .schema = ModelSchemas::interpretation(),
        .maxTokens = interpretMaxTokens,
        .effort = std::nullopt,
        .traceGroupID = traceGroupID,
        .image = std::nullopt,
    };
    auto sending = m_transport->request<Interpretation>(std::move(request), std::move(cancel), std::move(isCurrent));
    auto result = co_await awaitNamed(sending);
    if (result)
        co_return std::move(result->value);
    // Only a tooLarge context failure becomes the fixed review decision; every other failure,
    // including other ContextFailure kinds, passes through unchanged.
    if (const auto *failure = result.error().as<ContextFailure>();
        failure && failure->kind == ContextFailure::Kind::tooLarge)
        co_return Interpretation::contextTooLarge();
    co_return std::unexpected(result.error());
}

QCoro::Task<std::expected<BudgetedResult<PersonalTurn>, ModelRequestError>> ModelClient::personalTurn(
    HintSnapshot snapshot, QString accessToken, std::optional<QUuid> traceGroupID, CancelToken cancel,
    std::function<bool()> isCurrent)
{
    QPointer<ModelClient> self(this);
    // Copied before the snapshot is moved into the worker's lambda, because the request below
    // still needs the settings.
    const Settings settings = snapshot.settings;
    auto building = QtConcurrent::run(PromptWorkers::pool(),
        [snapshot = std::move(snapshot)]() mutable { return personalContext(std::move(snapshot)); });
    // Awaited as a plain QFuture; the client guard and isCurrent are checked only once it
    // completes.
    PersonalContext context = co_await building;
    if (!self || stale(isCurrent))
        co_return std::unexpected(ModelRequestError(Cancelled {}));
    // The output cap is derived from personalTurnVisibleTokens by the quick choice's outputBudget.
    const ModelChoice choice = settings.quickChoice();
    BudgetedRequest request {
        .accessToken = std::move(accessToken),
        .model = choice.model,
        .instructions = ModelInstructions::personalTurn(settings.language, context.policy),
        .envelope = std::move(context.envelope),
        .workload = ContextWorkload::generate,
        .name = hintName,
        .schema = ModelSchemas::personalTurn(),
        .maxTokens = choice.outputBudget(personalTurnVisibleTokens),
        .effort = choice.effort,
        .traceGroupID = traceGroupID,
        .image = std::nullopt,
    };
    auto sending = m_transport->request<PersonalTurn>(std::move(request), std::move(cancel), std::move(isCurrent));
    // The whole BudgetedResult goes back, unlike interpret and compact, which return only the
    // value.
    co_return co_await awaitNamed(sending);
}

QCoro::Task<std::expected<BudgetedResult<GeneratedHint>, GenerateError>> ModelClient::generate(HintSnapshot snapshot,
    Interpretation interpretation, QString accessToken, std::optional<QUuid> traceGroupID,
    QList<SharedKnowledgeHit> shared, std::optional<ContextEnvelope> prepared, std::function<bool()> isCurrent,
    CancelToken cancel)
{
    using Result = std::expected<BudgetedResult<GeneratedHint>, GenerateError>;
    const QuestionPolicy policy = answerPolicy(snapshot, interpretation);
    // Only "answer" and "adapt" require visible text; for any other action a reply with
    // should_show false is accepted.
    const bool answerRequired = interpretation.action == u"answer" || interpretation.action == u"adapt";

    QPointer<ModelClient> self(this);
    ContextEnvelope envelope;
    // A prepared envelope is taken as it is, skipping the worker build and its wait.
    if (prepared) {
        envelope = std::move(*prepared);
    } else {
        auto building = build(snapshot, ContextWorkload::generate);
        envelope = co_await awaitNamed(building);
        // Only the client guard is checked here; cancellation and isCurrent are checked at the top
        // of each attempt.
        if (!self)
            co_return Result(std::unexpect, Cancelled {});
    }
    // Shared-knowledge sections are added within sharedSectionTokens, then the router's action,
    // reason and request are pinned so the answer model sees them.
    envelope.append(SharedKnowledgeHit::budgetedSections(shared, sharedSectionTokens));
    envelope.append(pinned(QStringLiteral("decision"),
        QStringLiteral("Interpretation (inference, verify against source evidence):\nDecision: ")
            + interpretation.action + QStringLiteral("\nReason: ") + interpretation.reason
            + QStringLiteral("\nRequest: ") + interpretation.question));

    const ModelChoice choice = snapshot.settings.quickChoice();
    // The schema follows answerRequired (requiredHint when an answer must be given, hint
    // otherwise), and the image comes from answerImage.
    BudgetedRequest request {
        .accessToken = std::move(accessToken),
        .model = choice.model,
        .instructions = ModelInstructions::generate(snapshot.settings.language, policy, answerRequired),
        .envelope = std::move(envelope),
        .workload = ContextWorkload::generate,
        .name = hintName,
        .schema = answerRequired ? ModelSchemas::requiredHint() : ModelSchemas::hint(),
        .maxTokens = choice.outputBudget(policy.maxQuickTokens()),
        .effort = choice.effort,
        .traceGroupID = traceGroupID,
        .image = answerImage(snapshot, interpretation),
    };
    // The context is large: when this holds its last copy, it is let go on a worker.
    const auto releasing = qScopeGuard([&request] { PromptWorkers::release(std::move(request.envelope)); });

    // At most two attempts; request persists across them, so the repair instructions added on the
    // second stay appended.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            if (m_transport->onEvent)
                m_transport->onEvent(repairNote);
            request.instructions += ModelInstructions::repair();
        }
        // A newer run may have started while this one waited.
        if (cancel.isCancelled() || stale(isCurrent))
            co_return Result(std::unexpect, Cancelled {});
        // Passed without a move so the same request can be sent again on the repair attempt.
        auto sending = m_transport->request<GeneratedHint>(request, cancel, isCurrent);
        auto reply = co_await awaitNamed(sending);
        if (!self)
            co_return Result(std::unexpect, Cancelled {});
        // A transport failure ends the call at once; only an empty answer earns the second
        // attempt.
        if (!reply)
            co_return Result(std::unexpect, GenerateError(reply.error()));
        const GeneratedHint &hint = reply->value;
        // A shown hint needs visible content; a hidden one passes only when no answer was
        // required. Action "wait" with should_show false is accepted, while "answer" with
        // should_show false, or shown but empty, is tried again.
        const bool accepted = hint.should_show ? hint.hasVisibleContent() : !answerRequired;
        if (accepted)
            co_return std::move(*reply);
    }
    co_return Result(std::unexpect, AppError {emptyTwiceMessage});
}

// Sends the batch's input as a single "history" section to the model the caller names, with no
// trace group or effort.
QCoro::Task<std::expected<SummaryDraft, ModelRequestError>> ModelClient::compact(
    CompactionBatch batch, QString accessToken, QString model, CancelToken cancel, std::function<bool()> isCurrent)
{
    BudgetedRequest request {
        .accessToken = std::move(accessToken),
        .model = std::move(model),
        .instructions = ModelInstructions::compact(),
        .envelope = ContextEnvelope({ContextSection {QStringLiteral("history"), batch.input(), 1, true, std::nullopt}}),
        .workload = ContextWorkload::compact,
        .name = compactName,
        .schema = ModelSchemas::compact(),
        .maxTokens = compactMaxTokens,
        .effort = std::nullopt,
        .traceGroupID = std::nullopt,
        .image = std::nullopt,
    };
    auto sending = m_transport->request<SummaryDraft>(std::move(request), std::move(cancel), std::move(isCurrent));
    auto result = co_await awaitNamed(sending);
    if (!result)
        co_return std::unexpected(result.error());
    co_return std::move(result->value);
}

QCoro::Task<std::expected<QString, ModelRequestError>> ModelClient::verify(
    QString accessToken, QString model, CancelToken cancel, std::function<bool()> isCurrent)
{
    // A model equal to modelcatalogue::lunaModel gets modelcatalogue::noEffort; any other is sent
    // with "low".
    const QString effort
        = model == modelcatalogue::lunaModel ? modelcatalogue::noEffort.toString() : QStringLiteral("low");
    BudgetedRequest request {
        .accessToken = std::move(accessToken),
        .model = std::move(model),
        .instructions = ModelInstructions::verify(),
        .envelope = ContextEnvelope(
            {ContextSection {QStringLiteral("ping"), QStringLiteral("Connection check."), 1, true, std::nullopt}}),
        .workload = ContextWorkload::verify,
        .name = verifyName,
        .schema = ModelSchemas::verify(),
        .maxTokens = verifyMaxTokens,
        .effort = effort,
        .traceGroupID = std::nullopt,
        .image = std::nullopt,
    };
    auto sending = m_transport->request<ConnectionStatus>(std::move(request), std::move(cancel), std::move(isCurrent));
    auto result = co_await awaitNamed(sending);
    if (!result)
        co_return std::unexpected(result.error());
    co_return std::move(result->value.status);
}

QCoro::Task<ContextEnvelope> ModelClient::build(HintSnapshot snapshot, ContextWorkload workload)
{
    auto running = QtConcurrent::run(
        PromptWorkers::pool(), [snapshot = std::move(snapshot), workload] { return compose(snapshot, workload); });
    co_return co_await running;
}

ContextEnvelope ModelClient::compose(const HintSnapshot &snapshot, ContextWorkload workload)
{
    std::optional<PersonalRetrieval> personal;
    // Personal material is gathered only for the generate and insights workloads; any other
    // workload passes none to the builder.
    if (workload == ContextWorkload::generate || workload == ContextWorkload::insights) {
        // A retrieval already on the snapshot, as personalContext leaves it, is used unchanged.
        if (snapshot.personal) {
            personal = snapshot.personal;
        } else {
            // Otherwise retrieval runs here for the tracked question (empty when there is none),
            // under the snapshot's policy or else the selected strategy's.
            const SessionStrategy strategy = PreparationSelector::select(snapshot.settings, snapshot.knowledge, {});
            personal = PersonalRetriever::retrieve(snapshot.knowledge, snapshot.currentQuestion.value_or(QString()),
                snapshot.policy.value_or(strategy.policy), strategy, {});
        }
    }

    // Screen evidence is dropped when the screen is not in use, and for generate also when the
    // personal answer leaves the screen out.
    const bool withoutScreen
        = !snapshot.screenInUse() || (workload == ContextWorkload::generate && snapshot.omitsScreenForPersonalAnswer());
    // The reduced store is held in this optional so the memory reference below outlives the
    // branch.
    std::optional<SessionContextStore> reduced;
    if (withoutScreen)
        reduced = snapshot.context.withoutScreenEvidence();
    const SessionContextStore &memory = reduced ? *reduced : snapshot.context;

    ContextEnvelope envelope = ContextBuilder::build(
        memory, snapshot.settings, snapshot.knowledge, snapshot.trigger, workload, false, personal);

    // Added only for a non-empty tracked question, with whether its answer was actually displayed.
    if (snapshot.currentQuestion && !snapshot.currentQuestion->isEmpty()) {
        envelope.append(pinned(QStringLiteral("tracked-question"),
            QStringLiteral("Historical question tracking (not a selection of the current question): ")
                + *snapshot.currentQuestion + QStringLiteral("\nAnswer actually displayed for this question: ")
                + (snapshot.currentQuestionAnswered ? QStringLiteral("yes") : QStringLiteral("no"))
                + QStringLiteral(
                    ". Newer interviewer requests take precedence. Identification alone is not delivery.")));
    }

    if (workload != ContextWorkload::insights) {
        // Walks events newest first, skipping all but interviewer and candidate turns, and stops
        // at the first of those. With events interviewer, candidate, screen, the screen is
        // skipped, the candidate is reached, and nothing is pinned.
        for (auto it = memory.events().crbegin(); it != memory.events().crend(); ++it) {
            if (it->kind != ContextEvent::Kind::interviewer && it->kind != ContextEvent::Kind::candidate)
                continue;
            if (it->kind == ContextEvent::Kind::interviewer) {
                // The section is keyed by the event id; only when the builder included it is it
                // taken out and added back as a pinned section with the classification preamble.
                if (const auto latest = envelope.take(it->id)) {
                    envelope.append(pinned(it->id,
                        QStringLiteral("LATEST INTERVIEWER TURN — classify the entire source, including requests "
                                       "after acknowledgments. Earlier question tracking must not replace this turn.\n")
                            + latest->text));
                }
            }
            // Reached for either kind, so only the single newest speech turn is ever considered.
            break;
        }
    }
    return envelope;
}

} // namespace brivane
