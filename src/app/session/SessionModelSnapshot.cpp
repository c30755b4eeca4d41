// The request context of a deeper insight: the question being followed, its policy, the
// user's relevant material, matching shared articles and the conversation memory, rendered
// into one bounded text with the identities the insight service checks.

#include "app/session/SessionModel.h"

#include "app/account/CloudAccount.h"
#include "app/account/SharedKnowledgeClient.h"
#include "app/insights/InsightCoordinator.h"
#include "app/prompting/HintSnapshot.h"
#include "app/prompting/ModelClient.h"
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

constexpr qint64 sharedTokenTarget = 3000;
constexpr qint64 contextTokenTarget = 24000;
constexpr qsizetype contextByteLimit = 85000;

std::unexpected<AppError> cancelled()
{
    return std::unexpected(AppError {Cancelled {}.description()});
}

} // namespace

QCoro::Task<std::expected<QJsonObject, AppError>> SessionModel::insightSnapshot(QPointer<SessionModel> self)
{
    if (!self || !self->m_active || self->m_paused)
        co_return cancelled();
    const Settings settings = self->conversationSettings();
    const SessionStrategy strategy
        = PreparationSelector::select(settings, self->conversationKnowledge(), self->m_confirmedPriorityIDs);
    const QuestionPolicy policy = self->m_insights->policy().value_or(strategy.policy);
    const std::optional<QUuid> owner = self->userId();
    const QUuid epoch = self->m_gate.epoch();
    const QString question = self->m_insights->tracker().text();

    SharedLookup lookup;
    if (policy.allowsShared()) {
        auto searching = self->m_sharedKnowledge->search(SharedQuery::keywords(question),
            SharedQuery::keywords(settings.role + u' ' + settings.jobDescription),
            self->m_account->sharedCredential(), strategy.preferredScopes, rawValue(policy.type),
            strategy.fingerprint);
        lookup = co_await std::move(searching);
    } else {
        lookup.detail = QStringLiteral("Public retrieval skipped for ") + rawValue(policy.type);
    }
    // A context mixing two questions, owners or sessions is worse than none.
    if (!self || !self->m_active || self->m_paused || self->userId() != owner || self->m_gate.epoch() != epoch
        || self->m_insights->tracker().text() != question)
        co_return cancelled();

    const QList<KnowledgeItem> knowledge = self->conversationKnowledge();
    const PersonalRetrieval personal
        = PersonalRetriever::retrieve(knowledge, question, policy, strategy, self->m_storyIDs);
    self->debug(QStringLiteral("Insights knowledge"), QStringLiteral("Policy: ") + rawValue(policy.type),
        [&] { return personal.detail + u'\n' + lookup.detail; });

    HintSnapshot snapshot;
    snapshot.context = self->m_context;
    snapshot.knowledge = knowledge;
    snapshot.settings = self->conversationSettings();
    snapshot.trigger = QStringLiteral("Deeper analysis of the current question");
    snapshot.currentQuestion = question;
    snapshot.currentQuestionAnswered = self->m_quickPromptPolicy.hasDisplayed(question);
    snapshot.policy = policy;
    snapshot.personal = personal;
    // Built, cut and measured on a worker from copies.
    auto building = QtConcurrent::run([snapshot = std::move(snapshot), hits = lookup.hits] {
        ContextEnvelope envelope = ModelClient::compose(snapshot, ContextWorkload::insights);
        envelope.append(SharedKnowledgeHit::budgetedSections(hits, sharedTokenTarget));
        QString text = envelope.render(contextTokenTarget).text;
        return utf8Length(text) > contextByteLimit ? std::optional<QString>() : std::optional<QString>(text);
    });
    const std::optional<QString> text = co_await building;
    if (!self || !self->m_active || self->m_paused || self->userId() != owner || self->m_gate.epoch() != epoch
        || self->m_insights->tracker().text() != question)
        co_return cancelled();
    if (!text)
        co_return std::unexpected(AppError {ContextFailure::tooLarge().description()});

    QJsonArray shown;
    for (const PromptEntry &prompt : std::as_const(self->m_prompts))
        shown.append(uuidUpper(prompt.id));
    const QuestionTracker &tracker = self->m_insights->tracker();
    QJsonObject map {
        {QStringLiteral("sessionEpoch"), uuidUpper(self->m_gate.epoch())},
        {QStringLiteral("questionID"), uuidUpper(tracker.id())},
        {QStringLiteral("questionRevision"), tracker.revision()},
        {QStringLiteral("contextRevision"), self->m_gate.revision()},
        {QStringLiteral("displayedQuickPromptIDs"), shown},
        {QStringLiteral("lastIncludedTranscriptEventID"),
            self->m_transcripts.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(self->m_transcripts.last().id)},
        {QStringLiteral("context"), *text},
        {QStringLiteral("question"), tracker.text()},
        {QStringLiteral("language"), settings.language},
        {QStringLiteral("sessionTime"), self->m_elapsed},
        {QStringLiteral("policy"), policy.toJson()},
    };
    if (settings.screenImages() && self->m_latestScreenImage
        && ScreenTextPolicy::relevant(question, self->m_latestScreen))
        map.insert(QStringLiteral("screenImage"), self->m_latestScreenImage->object());
    co_return map;
}

} // namespace brivane
