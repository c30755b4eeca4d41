#pragma once

#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"
#include "core/context/CompactionBatch.h"
#include "core/context/SummaryDraft.h"
#include "core/modelservice/ModelRequestError.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace brivane {

// Runs history compactions in the background while the conversation goes on: at most one
// run at a time, accepted attempts at least a minute apart unless urgent, each run limited
// by a deadline, and every outcome that arrives after the owner moved on (a cancel, a reset,
// a newer run, the coordinator gone) dropped unseen. Main thread only.
class CompactionCoordinator : public QObject
{
    Q_OBJECT

public:
    using Outcome = std::expected<SummaryDraft, ModelRequestError>;
    // The compaction call itself; it should stop when its token is cancelled.
    using Operation = std::function<QCoro::Task<Outcome>(CompactionBatch, CancelToken)>;
    // Gets the outcome and the batch it was made from; the coordinator is idle by then.
    using Completion = std::function<void(const Outcome &, const CompactionBatch &)>;

    static constexpr std::chrono::seconds attemptSpacing {60};
    static constexpr double runLimitSeconds = 45;
    static constexpr QStringView runLabel = u"History compaction";

    // `clock` measures the run's deadline.
    explicit CompactionCoordinator(
        std::shared_ptr<SteadyClock> clock = SteadyClock::continuous(), QObject *parent = nullptr);

    [[nodiscard]] bool isRunning() const { return m_running; }

    // Starts a run unless one is in flight or, for a non-urgent attempt, the last accepted
    // attempt began less than a minute before `now`. True when a run was started.
    bool start(
        const CompactionBatch &batch, bool urgent, const QDateTime &now, Operation operation, Completion completion);
    // Abandons the current run: its outcome will never reach the completion. The spacing
    // from the last accepted attempt stays.
    void cancel();
    // cancel(), and the next attempt is not held back by the spacing.
    void reset();

private:
    static QCoro::Task<void> run(QPointer<CompactionCoordinator> self, QUuid generation, CancelToken token,
        CompactionBatch batch, Operation operation, Completion completion, std::shared_ptr<SteadyClock> clock);

    std::shared_ptr<SteadyClock> m_clock;
    bool m_running = false;
    // Cancels the current or last run.
    std::optional<CancelToken> m_task;
    // Token of the current run; replaced at every accepted start and every cancel.
    QUuid m_generation;
    std::optional<QDateTime> m_lastAttempt;
};

} // namespace brivane
