// The session's side of the insight coordinator.
//
// Open gap: the insight coordinator is not part of this tree yet. Each function below is
// where the session reaches it; until it is wired they change nothing, m_insights stays
// null, the session has no insight cards or runs, and its exports carry an empty analysis.

#include "app/session/SessionModel.h"

namespace brivane {

// Wired: m_insights = a coordinator with no network of its own, runs persisted, the
// session's service address, parented to the session. Runs first in construction, so the
// account reaction can reset it.
void SessionModel::createInsights()
{ }

// Wired: the coordinator's change signals re-announced as insightsChanged(); its snapshot
// provider; onDisplay → insightDisplayed; onTrace → recordTrace, then receive() into the
// debug trace while Debug is on (with debugHistoryLoading as the orphan flag); onEvent →
// insightStep. Runs after the account reaction, so this construction-time onTrace is in
// force until the next configureDebugTrace().
void SessionModel::installInsightHooks()
{ }

// Wired: m_insights->reset(owner, session).
void SessionModel::resetInsights(const std::optional<QUuid> &, const QUuid &)
{ }

// Wired: a main-thread task holding the session that awaits
// m_insights->recoverHistory(account).
void SessionModel::recoverInsightHistory()
{ }

// Wired: m_insights->cancel(InsightOutcome::cancelled, reason).
void SessionModel::cancelInsight(const QString &)
{ }

// Wired: m_insights->disableWebSearch().
void SessionModel::disableInsightWebSearch()
{ }

// Wired: m_insights->onTrace = hook.
void SessionModel::setInsightTraceHook(const std::function<void(const ModelTraceEvent &)> &)
{ }

// Wired: InsightCoordinator::start with the current settings, the account's shared
// credential, manual true, no intent, no routing context, routing revision 0, a Python
// request (language "python", code, checks), the question and `elapsed` as session time.
void SessionModel::startPythonInsight(const QString &, const QString &, const QString &)
{ }

// Wired: schema version 1, the coordinator's entries and recorded runs, and the report of
// those runs.
SessionAnalysis SessionModel::insightAnalysis() const
{
    return SessionAnalysis {};
}

} // namespace brivane
