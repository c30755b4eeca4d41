// One prompt-pipeline run: interpretation, the answer decision with its context, then
// generation and display. Every step after an await checks that the run is still current.

#include "app/session/SessionModel.h"

#include "app/prompting/ModelClient.h"
#include "core/modelservice/BudgetedResponsesClient.h"

#include "app/account/CloudAccount.h"
#include "app/account/SharedKnowledgeClient.h"
#include "app/insights/InsightCoordinator.h"
#include "app/prompting/ModelClient.h"
#include "app/session/PipelineRun.h"
#include "core/async/PromptWorkers.h"
#include "core/knowledge/SharedLookup.h"
#include "core/knowledge/SharedQuery.h"
#include "core/policy/InterviewPolicySpec.h"
#include "core/policy/PersonalRetriever.h"
#include "core/policy/PreparationSelector.h"
#include "core/policy/QuestionPolicy.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace brivane {

namespace {

const QString followingText = QStringLiteral("Following the conversation");
const QString uncitedSourceText
    = QStringLiteral("The model cited material outside this session. The prompt was not shown.");
const QString discardedText
    = QStringLiteral("Session, conversation, settings or selected knowledge changed while the request was running.");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool isNonAnswer(const QString &action)
{
    return action == u"wait" || action == u"ignore";
}

// The retry-after of a rate-limit failure; none for every other error.
template <class Error> std::optional<double> rateLimitOf(const Error &error)
{
    if (const auto *failure = error.template as<ModelServiceFailure>())
        return failure->retryAfter;
    return std::nullopt;
}

template <class Error> bool isCancellation(const Error &error)
{
    return error.template is<Cancelled>();
}

// The shared-knowledge lookup of a generation run. It never fails: a skipped or fruitless
// lookup has no hits and says why in its detail. Started before the context build and
// awaited right after it, so the search overlaps the build.
QCoro::Task<SharedLookup> lookupShared(QPointer<SessionModel> self, QuestionPolicy policy, bool review,
    QString questionKeywords, QString contextKeywords, SessionStrategy strategy)
{
    if (!policy.allowsShared() || review)
        co_return SharedLookup {{}, QStringLiteral("Public retrieval skipped for ") + rawValue(policy.type)};
    if (!self)
        co_return SharedLookup {};
    auto searching = self->sharedKnowledge().search(std::move(questionKeywords), std::move(contextKeywords),
        self->account().sharedCredential(), strategy.preferredScopes, rawValue(policy.type), strategy.fingerprint);
    co_return co_await std::move(searching);
}

// What the answer decision takes from the knowledge: the lookup keywords, the session
// strategy and the personal material for the question.
struct AnswerMaterial {
    QString questionKeywords;
    // Built from the role and the job description joined by one space, as selectContext passes
    // them in; for example "Engineer" and "Build APIs" give "Engineer Build APIs".
    QString contextKeywords;
    SessionStrategy strategy;
    PersonalRetrieval personal;
};

// Pure, for a worker thread.
AnswerMaterial chooseMaterial(const QString &question, const QString &jobText, const Settings &settings,
    const QList<KnowledgeItem> &knowledge, const QSet<QUuid> &confirmed, const QList<KnowledgeItem> &runKnowledge,
    const QuestionPolicy &policy, const QSet<QUuid> &storyIDs)
{
    AnswerMaterial material;
    material.questionKeywords = SharedQuery::keywords(question);
    material.contextKeywords = SharedQuery::keywords(jobText);
    // The strategy comes from the live conversation knowledge and the confirmed priority ids. It
    // is chosen first because the personal retrieval below takes it, and that retrieval reads the
    // run's snapshot knowledge instead.
    material.strategy = PreparationSelector::select(settings, knowledge, confirmed);
    material.personal = PersonalRetriever::retrieve(runKnowledge, question, policy, material.strategy, storyIDs);
    return material;
}

// A card shows at most four bullets.
QStringList shownBullets(const GeneratedHint &hint)
{
    // QList::mid returns every bullet when there are fewer than four. The duplicate check and the
    // appended card both use this, so they compare and show the same bullets.
    return hint.bullets.mid(0, 4);
}

// The card's source labels: a knowledge item's title or a shared hit's citation for each cited
// id, in order; unknown ids are left out.
QStringList sourceLabels(
    const QStringList &sources, const QList<KnowledgeItem> &knowledge, const QList<SharedKnowledgeHit> &hits)
{
    QStringList labels;
    for (const QString &source : sources) {
        // A source that is not a UUID string gives a null QUuid. The null check keeps such a
        // source from matching a knowledge item whose id is also null.
        const QUuid id(source);
        const auto item = std::find_if(
            knowledge.cbegin(), knowledge.cend(), [&](const KnowledgeItem &k) { return !id.isNull() && k.id == id; });
        if (item != knowledge.cend()) {
            labels.append(item->title);
            continue;
        }
        // If no knowledge item matches, the cited string is compared directly with each shared
        // hit's id.
        const auto hit
            = std::find_if(hits.cbegin(), hits.cend(), [&](const SharedKnowledgeHit &h) { return h.id == source; });
        if (hit != hits.cend())
            labels.append(hit->citation());
    }
    // If nothing resolved, for example because the hint cited no sources, the card gets one
    // generic label.
    if (labels.isEmpty())
        labels.append(QStringLiteral("Conversation / screen"));
    return labels;
}

} // namespace

std::optional<PromptAdmission::Decision> SessionModel::admitPrompt(
    const QString &trigger, bool manual, bool allowStableReview)
{
    // A conversation counts as personal only when screen capture is off.
    const bool personal = m_settings.isPersonalConversation() && !m_settings.screenCaptureEnabled();
    const auto decision = m_admission.admit(m_env.clock->nowSeconds(), manual, personal, allowStableReview);
    debug(
        QStringLiteral("Local request gate"), decision.allowed ? QStringLiteral("Admitted") : QStringLiteral("Skipped"),
        [reason = decision.reason] { return reason; }, std::nullopt, QStringLiteral("request-admission"));
    // A retry time schedules a later hint for the same trigger, whether or not this request was
    // admitted.
    if (decision.retryAfter)
        scheduleHint(trigger, *decision.retryAfter);
    if (!decision.allowed)
        return std::nullopt;
    return decision;
}

bool SessionModel::runCurrent(const PipelineRun &run) const
{
    // A run stays current only while four things hold. Its token is not cancelled, the gate still
    // accepts its epoch and revision, the live knowledge equals the snapshot's, and the live
    // context settings match the snapshot's. A change to any of them during an await makes every
    // later stage drop the run.
    return !run.cancel.isCancelled() && m_gate.accepts(run.epoch, run.revision)
        && conversationKnowledge() == run.snapshot.knowledge
        && conversationSettings().matchesContextSettings(run.snapshot.settings);
}

void SessionModel::finishRun(const PipelineRun &run)
{
    // Only the run that owns m_inferenceID clears it. A stale run that finishes after a newer one
    // has started leaves the newer run's state alone.
    if (m_inferenceID != run.id)
        return;
    m_inferenceID.reset();
    m_inferenceTask.reset();
    // A trigger queued while this run worked is replayed after hintDelay, but only while the gate
    // is running in the same epoch; otherwise it stays queued.
    if (m_queuedTrigger && m_gate.running() && m_gate.epoch() == run.epoch) {
        const QString trigger = *m_queuedTrigger;
        m_queuedTrigger.reset();
        scheduleHint(trigger, hintDelay);
    }
}

void SessionModel::failRun(
    const PipelineRun &run, const QString &error, std::optional<double> retryAfter, bool cancellation)
{
    const bool cancelled = run.cancel.isCancelled();
    // A cancellation error reported for a run whose own token was not cancelled, but which is no
    // longer current, is handled as a discard rather than as a failure.
    if (cancellation && !cancelled && !runCurrent(run)) {
        discardRun(run);
        return;
    }
    debug(
        QStringLiteral("Prompt pipeline"), cancelled ? QStringLiteral("Cancelled") : QStringLiteral("Failed"),
        [error] { return error; }, run.id);
    // The error reaches the user only for an uncancelled run whose epoch and revision the gate
    // still accepts. In every other case it is only logged before the run finishes.
    if (!cancelled && m_gate.accepts(run.epoch, run.revision)) {
        m_lastSubmitted.clear();
        // The message is remembered so clearPromptError can later remove exactly this one.
        m_lastPromptError = error;
        setErrorMessage(error);
        setStatus(QStringLiteral("Captions continue · AI request failed"));
        log(QStringLiteral("Model request failed; existing prompts preserved"));
        // A rate limit replaces the failure status and retries the trigger slightly after the
        // reported delay; for example, a retry-after of 2.0 s schedules it at 2.1 s.
        if (retryAfter) {
            m_admission.retryAfterFailure();
            setStatus(QStringLiteral("AI temporarily rate-limited · captions continue"));
            scheduleHint(run.trigger, *retryAfter + 0.1);
        }
    }
    finishRun(run);
}

void SessionModel::discardRun(const PipelineRun &run)
{
    debug(
        QStringLiteral("Pipeline result"), QStringLiteral("Discarded"), [] { return discardedText; }, run.id);
    // Like runDropped and answerFresh, a discard forgets m_lastSubmitted before finishing the run.
    m_lastSubmitted.clear();
    finishRun(run);
}

void SessionModel::clearPromptError()
{
    if (!m_lastPromptError)
        return;
    // Another error shown since this pipeline's failure is left on screen; only the remembered
    // record is dropped.
    if (m_errorMessage == *m_lastPromptError)
        setErrorMessage(QString());
    m_lastPromptError.reset();
}

// What the interpretation stage hands on.
struct SessionModel::Interpreted {
    Interpretation interpretation;
    // Only when the personal turn was asked; its hint may be shown as it is.
    std::optional<BudgetedResult<PersonalTurn>> turn;
};

// What the decision stage chose for a due answer.
struct SessionModel::AnswerContext {
    QuestionPolicy policy;
    AnswerMaterial material;
};

// A generated answer with the shared lookup that went with it.
struct SessionModel::Answer {
    BudgetedResult<GeneratedHint> candidate;
    SharedLookup lookup;
};

std::function<bool()> SessionModel::currentCheck(QPointer<SessionModel> self, std::shared_ptr<PipelineRun> run)
{
    // The closure holds the session through a QPointer and keeps the run alive by shared
    // ownership. It returns false once the session is destroyed, so the client can stop or ignore
    // a stale request between its own steps.
    return [self = std::move(self), run = std::move(run)] { return self && self->runCurrent(*run); };
}

bool SessionModel::runDropped(const QPointer<SessionModel> &self, const PipelineRun &run)
{
    // Returns true when the caller must stop: the session is gone, the run is stale, or the
    // signed-in user changed. In the last two cases it also clears m_lastSubmitted and finishes
    // the run.
    if (!self)
        return true;
    if (self->runCurrent(run) && self->userId() == run.user)
        return false;
    self->m_lastSubmitted.clear();
    self->finishRun(run);
    return true;
}

QCoro::Task<void> SessionModel::runPipeline(QPointer<SessionModel> self, std::shared_ptr<PipelineRun> run)
{
    // Each stage below ends the run itself when it returns nothing or false, so this coroutine
    // only has to return.
    if (!self)
        co_return;
    // The client outlives an await even when the session is released meanwhile.
    const std::shared_ptr<ModelClient> client = self->m_client;
    // The start time is used to compute the latency shown in recordAppended.
    run->started = self->m_env.clock->nowSeconds();
    self->setStatus(QStringLiteral("Checking whether a prompt is useful…"));

    auto interpreting = interpret(self, run, client);
    std::optional<Interpreted> interpreted = co_await std::move(interpreting);
    // None when the session is gone or the request failed; otherwise the stage checked the
    // session after its last await.
    if (!interpreted)
        co_return;
    Interpretation &interpretation = interpreted->interpretation;
    // Feedback runs before the current check in decideAnswer, so router feedback can still apply
    // to a run that newer speech has made stale.
    self->feedBackInterpretation(*run, interpretation);

    if (!self->decideAnswer(*run, interpretation))
        co_return;
    auto selecting = selectContext(self, run, interpretation);
    const std::optional<AnswerContext> context = co_await std::move(selecting);
    if (!context)
        co_return;

    // The personal turn's own answer, or generation.
    const std::optional<BudgetedResult<PersonalTurn>> &turn = interpreted->turn;
    // The combined request's hint is used only when canUseHint accepts the snapshot settings.
    // Otherwise generation runs even though a personal turn was returned. A hint used this way is
    // shown with no shared hits.
    if (turn && turn->value.canUseHint(run->snapshot.settings)) {
        const BudgetedResult<GeneratedHint> candidate {turn->value.hint, turn->knowledgeIDs};
        self->display(*run, interpretation, candidate, {},
            QStringLiteral("Personal material selected in the combined request; no public lookup"),
            context->material.personal);
        co_return;
    }
    auto generating = generateAnswer(self, run, client, interpretation, *context);
    const std::optional<Answer> answer = co_await std::move(generating);
    if (!answer)
        co_return;
    // The lookup's detail text is handed on, and answerFresh logs it.
    self->display(*run, interpretation, answer->candidate, answer->lookup.hits, answer->lookup.detail,
        context->material.personal);
}

QCoro::Task<std::optional<SessionModel::Interpreted>> SessionModel::interpret(
    QPointer<SessionModel> self, std::shared_ptr<PipelineRun> run, std::shared_ptr<ModelClient> client)
{
    // A review run reuses its stored interpretation and makes no model call.
    if (run->review) {
        self->debug(
            QStringLiteral("Prompt pipeline"), QStringLiteral("Completeness review"),
            [] {
                return QStringLiteral("One bounded review of the latest interviewer request; generation must still "
                                      "verify completeness and novelty.");
            },
            run->id);
        co_return Interpreted {*run->review, std::nullopt};
    }
    if (run->snapshot.usesPersonalTurn()) {
        self->setStatus(QStringLiteral("Preparing a prompt…"));
        self->debug(
            QStringLiteral("Prompt pipeline"), QStringLiteral("Single request"),
            [] {
                return QStringLiteral("Screen-free interview: classify and draft personal questions together; "
                                      "technical questions retain their normal pipeline.");
            },
            run->id);
        auto asking = client->personalTurn(
            run->snapshot, run->credential.access_token, run->id, run->cancel, currentCheck(self, run));
        auto result = co_await std::move(asking);
        // If the session was destroyed during the request, nothing is reported, because there is
        // no session to report to.
        if (!self)
            co_return std::nullopt;
        if (!result) {
            self->failRun(
                *run, result.error().description(), rateLimitOf(result.error()), isCancellation(result.error()));
            co_return std::nullopt;
        }
        // The interpretation is copied out before the whole result is moved into turn.
        Interpreted interpreted {result->value.interpretation, std::move(*result)};
        co_return std::move(interpreted);
    }
    auto asking
        = client->interpret(run->snapshot, run->credential.access_token, run->id, run->cancel, currentCheck(self, run));
    auto result = co_await std::move(asking);
    if (!self)
        co_return std::nullopt;
    if (!result) {
        self->failRun(*run, result.error().description(), rateLimitOf(result.error()), isCancellation(result.error()));
        co_return std::nullopt;
    }
    co_return Interpreted {std::move(*result), std::nullopt};
}

void SessionModel::feedBackInterpretation(const PipelineRun &run, const Interpretation &interpretation)
{
    // Router feedback applies even when newer speech raised the revision meanwhile.
    if (!run.cancel.isCancelled() && m_gate.accepts(run.epoch) && conversationKnowledge() == run.snapshot.knowledge
        && conversationSettings().matchesContextSettings(run.snapshot.settings)
        && m_admission.retainNonAnswer(interpretation.action, run.admission)) {
        debug(
            QStringLiteral("Router feedback"), QStringLiteral("Coalesced"),
            [] {
                return QStringLiteral("No question yet in this utterance; continued speech will wait for a pause "
                                      "before another check.");
            },
            run.id);
    }
    // Insights see answer-type actions of non-review runs only while the revision is still
    // accepted; display observes review runs instead.
    if (!run.review && m_insights && !run.cancel.isCancelled() && m_gate.accepts(run.epoch, run.revision)
        && !isNonAnswer(interpretation.action)) {
        m_insights->observe(interpretation, m_settings, m_account->sharedCredential(), false, run.revision);
    }
}

bool SessionModel::decideAnswer(const PipelineRun &run, Interpretation &interpretation)
{
    if (!runCurrent(run)) {
        discardRun(run);
        return false;
    }
    // The run is current at this point, so an earlier prompt error from the pipeline is cleared.
    clearPromptError();
    debug(
        QStringLiteral("Should generate?"), interpretation.action,
        [&interpretation] {
            return QStringLiteral("Question: ") + interpretation.question + QStringLiteral("\nReason: ")
                + interpretation.reason + QStringLiteral("\nInvalidates previous guidance: ")
                + boolText(interpretation.invalidates_previous);
        },
        run.id);
    // A manual request never ends at wait or ignore; its reason asks the model to name missing
    // context.
    if (run.manual && isNonAnswer(interpretation.action)) {
        debug(
            QStringLiteral("Manual override"), QStringLiteral("Answer"),
            [] { return QStringLiteral("Answer now overrides the classifier's wait / ignore decision."); }, run.id);
        interpretation.action = QStringLiteral("answer");
        interpretation.reason = QStringLiteral(
            "User requested immediate help. State missing context explicitly instead of inventing it.");
    }
    // Admission is told the final action, which is the overridden one for manual runs.
    m_admission.classified(interpretation.action);
    // The pending review flag is recomputed on every run. After a non-answer it schedules one
    // stable review of the interviewer's request.
    m_pendingSpeechReview = interpretation.reviewingCurrentSpeech(run.snapshot, m_quickPromptPolicy);
    if (isNonAnswer(interpretation.action)) {
        setStatus(interpretation.action == u"wait" ? QStringLiteral("Listening for the rest of the question")
                                                   : followingText);
        if (m_pendingSpeechReview)
            scheduleHint(QStringLiteral("Stable interviewer request review"), hintDelay);
        log(QStringLiteral("Decision: ") + interpretation.action + QStringLiteral(" · no prompt appended"));
        finishRun(run);
        return false;
    }
    // An absent question relation counts as "same".
    if (!m_quickPromptPolicy.shouldGenerate(interpretation.question,
            interpretation.question_relation.value_or(QStringLiteral("same")), interpretation.action,
            interpretation.invalidates_previous, run.manual)) {
        debug(
            QStringLiteral("Automatic prompt"), QStringLiteral("Skipped"),
            [] {
                return QStringLiteral(
                    "This question already has a displayed answer; no material update was identified.");
            },
            run.id);
        setStatus(followingText);
        finishRun(run);
        return false;
    }
    setStatus(interpretation.action == u"adapt" ? QStringLiteral("Adapting to your answer…")
                                                : QStringLiteral("Preparing a prompt…"));
    return true;
}

QCoro::Task<std::optional<SessionModel::AnswerContext>> SessionModel::selectContext(
    QPointer<SessionModel> self, std::shared_ptr<PipelineRun> run, Interpretation interpretation)
{
    // The policy is resolved from the snapshot's settings, while the worker below receives the
    // live conversation settings.
    const Settings &snapshotSettings = run->snapshot.settings;
    // The user is recorded here; runDropped and answerFresh later compare it with the current
    // user.
    run->user = self->userId();
    const QuestionPolicy policy
        = QuestionPolicy::resolve(interpretation.question_type, interpretation.question, snapshotSettings.interviewType,
            snapshotSettings.role, interpretation.deep_need, interpretation.external_evidence_need,
            self->m_insights ? self->m_insights->policy() : std::optional<QuestionPolicy>(),
            interpretation.question_relation);
    // A new question forgets the stories used so far, before the worker captures the set.
    if (interpretation.question_relation == u"new")
        self->m_storyIDs.clear();
    // Every input is captured by value, so the worker thread reads no session state while it runs.
    auto choosing = QtConcurrent::run(PromptWorkers::pool(),
        [question = interpretation.question, jobText = snapshotSettings.role + u' ' + snapshotSettings.jobDescription,
            settings = self->conversationSettings(), knowledge = self->conversationKnowledge(),
            confirmed = self->m_confirmedPriorityIDs, runKnowledge = run->snapshot.knowledge, policy,
            storyIDs = self->m_storyIDs] {
            return chooseMaterial(question, jobText, settings, knowledge, confirmed, runKnowledge, policy, storyIDs);
        });
    AnswerMaterial material = co_await choosing;
    // Nothing is written into the run before this check, so a dropped run's material is simply
    // discarded.
    if (runDropped(self, *run))
        co_return std::nullopt;
    AnswerContext context {policy, std::move(material)};
    // The policy and personal material are written into the snapshot before generateAnswer builds
    // its context from that snapshot.
    self->completeSnapshot(*run, interpretation, context);
    co_return std::move(context);
}

void SessionModel::completeSnapshot(
    PipelineRun &run, const Interpretation &interpretation, const AnswerContext &context)
{
    const QuestionPolicy &policy = context.policy;
    const PersonalRetrieval &personal = context.material.personal;
    run.snapshot.policy = policy;
    run.snapshot.currentQuestion = interpretation.question;
    // Records whether a card for this exact question is already on screen.
    run.snapshot.currentQuestionAnswered = m_quickPromptPolicy.hasDisplayed(interpretation.question);
    run.snapshot.personal = personal;
    if (run.snapshot.omitsScreenForPersonalAnswer()) {
        debug(
            QStringLiteral("Answer context"), QStringLiteral("Speech and personal material"),
            [] {
                return QStringLiteral("Complete personal question is grounded in interviewer speech; desktop OCR and "
                                      "screenshot omitted from generation. Originals remain in session evidence.");
            },
            run.id);
    }
    debug(
        QStringLiteral("Question policy"), rawValue(policy.type),
        [&personal, &policy] {
            return InterviewPolicySpec::version() + u'\n' + personal.detail + QStringLiteral("\nPublic: ")
                + boolText(policy.allowsShared()) + QStringLiteral("; Auto deep: ")
                + boolText(policy.allowsAutomaticDeep()) + QStringLiteral("; Web eligible: ")
                + boolText(policy.allowsWeb());
        },
        run.id);
}

QCoro::Task<std::optional<SessionModel::Answer>> SessionModel::generateAnswer(QPointer<SessionModel> self,
    std::shared_ptr<PipelineRun> run, std::shared_ptr<ModelClient> client, Interpretation interpretation,
    AnswerContext context)
{
    const AnswerMaterial &material = context.material;
    // The lookup is created before the context build, and the build is awaited first, so the two
    // can overlap.
    auto looking = lookupShared(self, context.policy, run->review.has_value(), material.questionKeywords,
        material.contextKeywords, material.strategy);
    auto building = ModelClient::build(run->snapshot, ContextWorkload::generate);
    ContextEnvelope envelope = co_await std::move(building);
    // Both results are awaited before the run is checked, and a dropped run discards both.
    SharedLookup lookup = co_await std::move(looking);
    if (runDropped(self, *run))
        co_return std::nullopt;
    // Handed over whole: the request adds its own sections without copying the context's.
    auto generating = client->generate(run->snapshot, interpretation, run->credential.access_token, run->id,
        lookup.hits, std::move(envelope), currentCheck(self, run), run->cancel);
    auto generated = co_await std::move(generating);
    // If the session is gone, the failure is not reported and the run is not finished.
    if (!self)
        co_return std::nullopt;
    if (!generated) {
        self->failRun(
            *run, generated.error().description(), rateLimitOf(generated.error()), isCancellation(generated.error()));
        co_return std::nullopt;
    }
    Answer answer {std::move(*generated), std::move(lookup)};
    co_return std::move(answer);
}

void SessionModel::display(PipelineRun &run, const Interpretation &interpretation,
    const BudgetedResult<GeneratedHint> &candidate, const QList<SharedKnowledgeHit> &hits, const QString &lookupDetail,
    const PersonalRetrieval &personal)
{
    // Each check finishes the run itself when it rejects the answer.
    if (!answerFresh(run, hits, lookupDetail) || !answerShown(run, interpretation, candidate))
        return;
    // A review run's interpretation reaches insights only once its answer is about to be shown.
    if (run.review && m_insights)
        m_insights->observe(interpretation, m_settings, m_account->sharedCredential(), false, run.revision);
    // Appending must come first, because recordAppended reads the new card as the last prompt.
    appendPrompt(run, interpretation, candidate, hits);
    recordAppended(run, interpretation, candidate.value, personal);
}

bool SessionModel::answerFresh(
    const PipelineRun &run, const QList<SharedKnowledgeHit> &hits, const QString &lookupDetail)
{
    // The workspace condition passes when the account can access it or when the workspace is not
    // persistent.
    if (!runCurrent(run) || userId() != run.user || !(m_account->canAccessWorkspace() || !m_persistentWorkspace)) {
        m_lastSubmitted.clear();
        finishRun(run);
        return false;
    }
    // The hits are stored as the latest shared results and logged before the run is checked a
    // second time.
    m_latestShared = hits;
    debug(
        QStringLiteral("Knowledge retrieval"), QStringLiteral("Completed"), [lookupDetail] { return lookupDetail; },
        run.id);
    if (!runCurrent(run)) {
        discardRun(run);
        return false;
    }
    return true;
}

bool SessionModel::answerShown(
    const PipelineRun &run, const Interpretation &interpretation, const BudgetedResult<GeneratedHint> &candidate)
{
    const GeneratedHint &hint = candidate.value;
    debug(
        QStringLiteral("Should display?"), hint.should_show ? QStringLiteral("Yes") : QStringLiteral("No"),
        [&hint] {
            return QStringLiteral("Title: ") + hint.title + QStringLiteral("\nKnowledge sources: ")
                + hint.sources.join(QStringLiteral(", "));
        },
        run.id);
    // A hint marked not to be shown ends the run quietly, with no error.
    if (!hint.should_show) {
        setStatus(followingText);
        log(QStringLiteral("Larger-context review: no new prompt needed"));
        finishRun(run);
        return false;
    }
    // Every cited source must be among the ids the request actually supplied. The first one that
    // is not fails the run with no retry time and as no cancellation, so the error is shown.
    for (const QString &source : hint.sources) {
        if (!candidate.knowledgeIDs.contains(source)) {
            failRun(run, uncitedSourceText, std::nullopt);
            return false;
        }
    }
    // A material change lets an answer through that would otherwise count as a repeat of a card
    // already shown.
    const bool materialChange = interpretation.action == u"adapt" || interpretation.invalidates_previous
        || interpretation.question_relation == u"follow_up";
    if (QuickPromptPolicy::isDuplicate(
            hint.title, hint.body, shownBullets(hint), m_prompts, materialChange, run.manual)) {
        debug(
            QStringLiteral("Prompt display"), QStringLiteral("Skipped"),
            [] { return QStringLiteral("Duplicate or near-duplicate of an already displayed answer."); }, run.id);
        setStatus(followingText);
        finishRun(run);
        return false;
    }
    return true;
}

void SessionModel::appendPrompt(const PipelineRun &run, const Interpretation &interpretation,
    const BudgetedResult<GeneratedHint> &candidate, const QList<SharedKnowledgeHit> &hits)
{
    const GeneratedHint &hint = candidate.value;
    const QStringList labels = sourceLabels(hint.sources, run.snapshot.knowledge, hits);
    QList<SharedKnowledgeHit> references;
    // Only the shared hits the request supplied become the card's references, in the order of the
    // hits.
    for (const SharedKnowledgeHit &h : hits) {
        if (candidate.knowledgeIDs.contains(h.id))
            references.append(h);
    }
    // An invalidating update takes precedence over adapt; any other action gets the default kind.
    const QString kind = interpretation.invalidates_previous ? QStringLiteral("Constraint update")
        : interpretation.action == u"adapt"                  ? QStringLiteral("Following your answer")
                                                             : QStringLiteral("Suggested approach");
    // The list is copied, extended and set back as a whole, so the prompts change in one step.
    QList<PromptEntry> prompts = m_prompts;
    prompts.append(PromptEntry::make(
        hint.title, kind, hint.body, shownBullets(hint), labels, references, hint.sections, m_elapsed));
    setPrompts(prompts);
}

void SessionModel::recordAppended(PipelineRun &run, const Interpretation &interpretation, const GeneratedHint &hint,
    const PersonalRetrieval &personal)
{
    // The story set is reset, then keeps at most the first personal id whose uppercase form the
    // hint cites, compared case-insensitively.
    m_storyIDs.clear();
    for (const QUuid &id : personal.ids) {
        if (hint.sources.contains(uuidUpper(id), Qt::CaseInsensitive)) {
            m_storyIDs.insert(id);
            break;
        }
    }
    std::optional<QString> spoken;
    if (const ContextEvent *event = run.snapshot.latestInterviewerEvent())
        spoken = event->text;
    // The run reads its copy of the memory no more. Let go of it before the card enters the
    // memory, which then grows in place instead of being copied away from the run's.
    run.snapshot.context = SessionContextStore();
    // The memory records the card that appendPrompt just added.
    m_context.record(m_prompts.constLast());
    m_quickPromptPolicy.recordDisplayed(interpretation.question, spoken);
    // Manual requests do not count as automatic prompts.
    if (!run.manual)
        setAutomaticPromptCount(m_automaticPromptCount + 1);
    // The latency covers the whole pipeline from runPipeline's start; for example, a start at
    // 10.00 s and an end at 13.46 s give "3.5 s".
    setModelLatency(QString::asprintf("%.1f s", m_env.clock->nowSeconds() - run.started));
    debug(
        QStringLiteral("Prompt display"), QStringLiteral("Appended"),
        [this, &hint] {
            return QStringLiteral("Title: ") + hint.title + QStringLiteral("\nTotal pipeline time: ") + m_modelLatency;
        },
        run.id);
    setStatus(followingText);
    log(QStringLiteral("Prompt appended · ") + interpretation.action + QStringLiteral(" · ") + m_modelLatency);
    // Finishing last also replays any trigger that was queued while this run was working.
    finishRun(run);
}

} // namespace brivane
