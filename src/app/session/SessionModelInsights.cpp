// The session's side of the insight coordinator.
//
// Open gap: the insight coordinator is not part of this tree yet. Each function below is
// where the session reaches it; until it is wired they change nothing, the session has no
// insight cards or runs, and its exports carry an empty analysis.

#include "app/session/SessionModel.h"

namespace brivane {

// Creates nothing yet. Wired: the coordinator (no network of its own, runs persisted),
// its change signals re-announced as insightsChanged(), and its snapshot, onDisplay
// (insightDisplayed), onTrace (recordTrace, then the debug trace while Debug is on) and
// onEvent (insightStep) callbacks.
void SessionModel::installInsightHooks()
{ }

void SessionModel::resetInsights(const std::optional<QUuid> &, const QUuid &)
{ }

void SessionModel::recoverInsightHistory()
{ }

void SessionModel::cancelInsight(const QString &)
{ }

void SessionModel::disableInsightWebSearch()
{ }

void SessionModel::setInsightTraceHook(const std::function<void(const ModelTraceEvent &)> &)
{ }

// Wired: InsightCoordinator::start with the current settings, the account's shared
// credential, manual true, no intent, no routing context, routing revision 0, a Python
// request (language "python", code, checks), the question and `elapsed` as session time.
void SessionModel::startPythonInsight(const QString &, const QString &, const QString &)
{ }

SessionAnalysis SessionModel::insightAnalysis() const
{
    return SessionAnalysis {};
}

} // namespace brivane
