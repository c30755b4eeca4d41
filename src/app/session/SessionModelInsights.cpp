// The session's side of the insight coordinator: its creation, the hooks the session
// installs on it and the calls the session's operations make.

#include "app/account/CloudAccount.h"
#include "app/insights/InsightCoordinator.h"
#include "app/session/SessionModel.h"

namespace brivane {

namespace {

// The coordinator goes with the session (it is the session's child), so the weak
// reference is all the task needs to hold.
QCoro::Task<void> recoverInto(QPointer<InsightCoordinator> insights, QPointer<CloudAccount> account)
{
    if (!insights)
        co_return;
    auto recovering = insights->recoverHistory(std::move(account));
    co_await std::move(recovering);
}

} // namespace

// Runs first in construction, so the account reaction can reset it. No network of its
// own, runs persisted, the session's service address and clocks.
void SessionModel::createInsights()
{
    InsightCoordinator::Options options;
    options.persistRuns = true;
    options.serviceBaseUrl = m_env.serviceBaseUrl;
    options.clock = m_env.clock;
    options.wallClock = m_env.wallClock;
    m_insights = new InsightCoordinator(std::move(options), this);
}

// Runs after the account reaction, so this construction-time onTrace is in force until the
// next configureDebugTrace().
void SessionModel::installInsightHooks()
{
    connect(m_insights, &InsightCoordinator::entriesChanged, this, &SessionModel::insightsChanged);
    connect(m_insights, &InsightCoordinator::draftChanged, this, &SessionModel::insightsChanged);
    connect(m_insights, &InsightCoordinator::statusChanged, this, &SessionModel::insightsChanged);
    connect(m_insights, &InsightCoordinator::runningChanged, this, &SessionModel::insightsChanged);

    // The snapshot provider (the request context of a run) is installed with the prompt pipeline.
    const QPointer<SessionModel> self(this);
    m_insights->onDisplay = [self](const InsightEntry &entry) {
        if (self)
            self->insightDisplayed(entry);
    };
    m_insights->onTrace = [self](const ModelTraceEvent &event) {
        if (!self)
            return;
        self->recordTrace(event);
        if (self->m_debugEnabled) {
            const QDateTime now = self->m_env.wallClock->now();
            const bool orphans = self->m_debugHistoryLoading;
            self->changeDebugTrace([&](DebugTraceStore &trace) { trace.receive(event, now, orphans); });
        }
    };
    m_insights->onEvent = [self](const QString &title, const QString &detail, const QUuid &group) {
        if (self)
            self->insightStep(title, detail, group);
    };
}

void SessionModel::resetInsights(const std::optional<QUuid> &owner, const QUuid &session)
{
    m_insights->reset(owner, session);
}

void SessionModel::recoverInsightHistory()
{
    recoverInto(QPointer<InsightCoordinator>(m_insights), QPointer<CloudAccount>(m_account.get()));
}

void SessionModel::cancelInsight(const QString &reason)
{
    m_insights->cancel(InsightOutcome::cancelled, reason);
}

void SessionModel::disableInsightWebSearch()
{
    m_insights->disableWebSearch();
}

void SessionModel::setInsightTraceHook(const std::function<void(const ModelTraceEvent &)> &hook)
{
    m_insights->onTrace = hook;
}

void SessionModel::startPythonInsight(const QString &code, const QString &checks, const QString &question)
{
    m_insights->start(m_settings, m_account->sharedCredential(), true, std::nullopt, std::nullopt, 0,
        PythonRequest::make(code, checks), question, m_elapsed);
}

void SessionModel::requestInsight()
{
    if (!m_active || m_paused || m_demo)
        return;
    const std::optional<CloudCredential> credential = m_account->sharedCredential();
    if (!m_insights->tracker().text().isEmpty()) {
        m_insights->start(m_settings, credential, true, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, 0);
        return;
    }
    QStringList lines;
    for (qsizetype i = std::max<qsizetype>(0, m_transcripts.size() - insightContextSegments); i < m_transcripts.size();
         ++i)
        lines.append(rawValue(m_transcripts[i].speaker) + QStringLiteral(": ") + m_transcripts[i].text);
    const QString context = lines.join(u'\n') + QStringLiteral("\nScreen: ") + m_latestScreen;
    m_insights->start(
        m_settings, credential, true, std::nullopt, context, m_gate.revision(), std::nullopt, std::nullopt, 0);
}

SessionAnalysis SessionModel::insightAnalysis() const
{
    return SessionAnalysis::make(m_insights->entries(), m_insights->recorder().runs());
}

} // namespace brivane
