// The request context of a deeper insight: the question being followed, its policy, the
// user's relevant material, matching shared articles and the conversation memory, rendered
// into one bounded text with the identities the insight service checks.

#include "app/session/SessionModel.h"

#include "app/account/CloudAccount.h"
#include "app/account/SharedKnowledgeClient.h"
#include "app/insights/InsightCoordinator.h"
#include "app/prompting/HintSnapshot.h"
#include "app/prompting/ModelClient.h"
#include "core/async/PromptWorkers.h"
#include "core/context/ContextEnvelope.h"
#include "core/foundation/TextUnits.h"
#include "core/knowledge/SharedQuery.h"
#include "core/modelservice/ContextFailure.h"
#include "core/policy/PersonalRetriever.h"
#include "core/policy/PreparationSelector.h"
#include "core/policy/ScreenTextPolicy.h"

#include <QJsonArray>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace brivane {

namespace {

// Token budget for shared-article sections inside the context.
constexpr qint64 sharedTokenTarget = 3000;
// Token target passed to the envelope render.
constexpr qint64 contextTokenTarget = 24000;
// A rendered context over this many UTF-8 bytes is rejected as too large.
constexpr qsizetype contextByteLimit = 85000;

// The personal material of the context and the rendered text, none when it is too long.
struct InsightContext {
    PersonalRetrieval personal;
    std::optional<QString> text;
};

std::unexpected<AppError> cancelled()
{
    // Cancellation is reported as an AppError carrying Cancelled's description.
    return std::unexpected(AppError {Cancelled {}.description()});
}

} // namespace

QCoro::Task<std::expected<QJsonObject, AppError>> SessionModel::insightSnapshot(QPointer<SessionModel> self)
{
    // Refuses at once when there is no model, the session is inactive, or it is paused.
    if (!self || !self->m_active || self->m_paused)
        co_return cancelled();
    // Settings, owner, epoch and question are captured before any await, and movedOn compares
    // against them after each of the three awaits.
    const Settings settings = self->conversationSettings();
    const std::optional<QuestionPolicy> followed = self->m_insights->policy();
    const std::optional<QUuid> owner = self->userId();
    const QUuid epoch = self->m_gate.epoch();
    const QString question = self->m_insights->tracker().text();
    // A context mixing two questions, owners or sessions is worse than none.
    const auto movedOn = [&self, &owner, &epoch, &question] {
        return !self || !self->m_active || self->m_paused || self->userId() != owner || self->m_gate.epoch() != epoch
            || self->m_insights->tracker().text() != question;
    };

    // The material is chosen on a worker from copies; the GUI thread only waits.
    auto choosing = QtConcurrent::run(PromptWorkers::pool(),
        [settings, knowledge = self->conversationKnowledge(), confirmed = self->m_confirmedPriorityIDs] {
            return PreparationSelector::select(settings, knowledge, confirmed);
        });
    const SessionStrategy strategy = co_await choosing;
    if (movedOn())
        co_return cancelled();
    // A policy that the insight coordinator already follows takes precedence over the strategy's
    // policy.
    const QuestionPolicy policy = followed.value_or(strategy.policy);

    SharedLookup lookup;
    // The shared search runs only when the policy allows it; otherwise the lookup carries only the
    // reason it was skipped.
    if (policy.allowsShared()) {
        auto searching = self->m_sharedKnowledge->search(SharedQuery::keywords(question),
            SharedQuery::keywords(settings.role + u' ' + settings.jobDescription), self->m_account->sharedCredential(),
            strategy.preferredScopes, rawValue(policy.type), strategy.fingerprint);
        lookup = co_await std::move(searching);
    } else {
        lookup.detail = QStringLiteral("Public retrieval skipped for ") + rawValue(policy.type);
    }
    if (movedOn())
        co_return cancelled();

    HintSnapshot snapshot;
    // Filled after the second await, so the snapshot reflects the state current at that moment.
    snapshot.context = self->m_context;
    snapshot.knowledge = self->conversationKnowledge();
    snapshot.settings = self->conversationSettings();
    snapshot.trigger = QStringLiteral("Deeper analysis of the current question");
    snapshot.currentQuestion = question;
    snapshot.currentQuestionAnswered = self->m_quickPromptPolicy.hasDisplayed(question);
    snapshot.policy = policy;
    // The personal material is retrieved, and the context built, cut and measured, on a
    // worker from copies.
    auto building = QtConcurrent::run(PromptWorkers::pool(),
        [snapshot = std::move(snapshot), hits = lookup.hits, strategy, storyIDs = self->m_storyIDs]() mutable {
            InsightContext built;
            built.personal = PersonalRetriever::retrieve(
                snapshot.knowledge, *snapshot.currentQuestion, *snapshot.policy, strategy, storyIDs);
            snapshot.personal = built.personal;
            ContextEnvelope envelope = ModelClient::compose(snapshot, ContextWorkload::insights);
            envelope.append(SharedKnowledgeHit::budgetedSections(hits, sharedTokenTarget));
            QString text = envelope.render(contextTokenTarget).text;
            // Measured in UTF-8 bytes, not characters: a 90000-byte render leaves text empty, and
            // the call fails as too large.
            if (utf8Length(text) <= contextByteLimit)
                built.text = std::move(text);
            return built;
        });
    const InsightContext built = co_await building;
    if (movedOn())
        co_return cancelled();
    // The trace is written before the size check, so a too-large failure still leaves its
    // knowledge detail in the trace.
    self->debug(QStringLiteral("Insights knowledge"), QStringLiteral("Policy: ") + rawValue(policy.type),
        [&] { return built.personal.detail + u'\n' + lookup.detail; });
    if (!built.text)
        co_return std::unexpected(AppError {ContextFailure::tooLarge().description()});

    QJsonArray shown;
    // Ids are listed in the order of m_prompts.
    for (const PromptEntry &prompt : std::as_const(self->m_prompts))
        shown.append(uuidUpper(prompt.id));
    const QuestionTracker &tracker = self->m_insights->tracker();
    // The identity fields are read now, after all awaits, and movedOn has just confirmed they
    // match the values captured at the start.
    QJsonObject map {
        {QStringLiteral("sessionEpoch"), uuidUpper(self->m_gate.epoch())},
        {QStringLiteral("questionID"), uuidUpper(tracker.id())},
        {QStringLiteral("questionRevision"), tracker.revision()},
        {QStringLiteral("contextRevision"), self->m_gate.revision()},
        {QStringLiteral("displayedQuickPromptIDs"), shown},
        {QStringLiteral("lastIncludedTranscriptEventID"),
            self->m_transcripts.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(self->m_transcripts.last().id)},
        {QStringLiteral("context"), *built.text},
        {QStringLiteral("question"), tracker.text()},
        {QStringLiteral("language"), settings.language},
        {QStringLiteral("sessionTime"), self->m_elapsed},
        {QStringLiteral("policy"), policy.toJson()},
    };
    // An image is added only when screen images are enabled, a latest image exists, and the screen
    // text is judged relevant to the question.
    if (settings.screenImages() && self->m_latestScreenImage
        && ScreenTextPolicy::relevant(question, self->m_latestScreen))
        map.insert(QStringLiteral("screenImage"), self->m_latestScreenImage->object());
    co_return map;
}

} // namespace brivane
