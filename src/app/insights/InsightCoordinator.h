#pragma once

#include "app/account/AppError.h"
#include "app/account/CloudCredential.h"
#include "app/insights/InsightError.h"
#include "app/insights/InsightJournal.h"
#include "app/insights/InsightTransport.h"
#include "app/insights/SharedCompletion.h"
#include "app/prompting/Interpretation.h"
#include "app/prompting/PublicSearchIntent.h"
#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"
#include "core/async/WallClock.h"
#include "core/diagnostics/ModelTraceEvent.h"
#include "core/insights/InsightEntry.h"
#include "core/insights/InsightOutcome.h"
#include "core/insights/PythonRequest.h"
#include "core/insights/QuestionTracker.h"
#include "core/insights/RunRecorder.h"
#include "core/model/Settings.h"
#include "core/policy/QuestionPolicy.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace brivane {

class CloudAccount;

// The live session's one runner of deeper insights. It admits at most one run at a time
// (and 200 per conversation), gives each run a watchdog, a checkpoint and a run task,
// reads the service's streamed replies into `draft` as they arrive, shows finished cards
// in `entries`, records every run, and saves the conversation's cards and runs through
// its journal. Main thread only; every task it starts holds it weakly and re-checks the
// run id after each wait, so a late reply of a finished run changes nothing.
class InsightCoordinator : public QObject
{
    Q_OBJECT

public:
    using SnapshotProvider = std::function<QCoro::Task<std::expected<QJsonObject, AppError>>()>;

    struct Options {
        // None: an HTTP session of the coordinator's own.
        std::shared_ptr<InsightTransport> network;
        bool persistRuns = true;
        QString serviceBaseUrl; // empty: the build setting
        QString dataRoot; // empty: the application's data folder
        std::shared_ptr<SteadyClock> clock; // none: the monotonic clock
        std::shared_ptr<WallClock> wallClock; // none: the system clock
    };

    static constexpr auto watchdogLimit = std::chrono::seconds(120);
    static constexpr auto checkpointInterval = std::chrono::seconds(1);
    static constexpr qsizetype runLimit = 200;

    explicit InsightCoordinator(Options options, QObject *parent = nullptr);
    ~InsightCoordinator() override;

    // Published state of the insight views.
    [[nodiscard]] const QList<InsightEntry> &entries() const { return m_entries; }
    [[nodiscard]] const QString &draft() const { return m_draft; }
    [[nodiscard]] const QString &status() const { return m_status; }
    [[nodiscard]] bool running() const { return m_running; }

    [[nodiscard]] const RunRecorder &recorder() const { return m_recorder; }
    [[nodiscard]] const QuestionTracker &tracker() const { return m_tracker; }
    [[nodiscard]] const std::optional<QuestionPolicy> &policy() const { return m_policy; }
    [[nodiscard]] const QUuid &sessionID() const { return m_sessionID; }
    [[nodiscard]] InsightJournal &journal() { return *m_journal; }

    // Feeds one routed moment: policy, search intent and tracked question; cancels a run
    // the moment made stale and may start an automatic run.
    void observe(const Interpretation &interpretation, const Settings &settings,
        const std::optional<CloudCredential> &credential, bool manual, qint64 contextRevision);
    // Admission, then the start of a run, or a refusal shown in `status`.
    void start(const Settings &settings, const std::optional<CloudCredential> &credential, bool manual,
        const std::optional<PublicSearchIntent> &intent, const std::optional<QString> &routingContext,
        qint64 routingRevision, const std::optional<PythonRequest> &python, const std::optional<QString> &pythonQuestion,
        double sessionTime);
    // Ends the run in flight with that outcome, shows the reason and asks the service to
    // cancel the operation; nothing when idle.
    void cancel(InsightOutcome outcome, const QString &reason);
    void disableWebSearch();
    // Shows a card made outside a run (the self-test's synthetic insight).
    void showEntry(const InsightEntry &card);
    // Cancels any run and empties the per-conversation state for a new conversation.
    void reset(const std::optional<QUuid> &owner, const QUuid &session);
    // Turns runs an earlier process left unfinished into "Recovered conversation" records
    // of the account's current user.
    QCoro::Task<void> recoverHistory(QPointer<CloudAccount> account);

    // Installed by the live session right after creation.
    SnapshotProvider snapshot;
    std::function<void(const InsightEntry &)> onDisplay;
    std::function<void(const ModelTraceEvent &)> onTrace;
    std::function<void(const QString &title, const QString &body, const QUuid &group)> onEvent;

Q_SIGNALS:
    void entriesChanged();
    void draftChanged();
    void statusChanged();
    void runningChanged();

private:
    // The fixed inputs of one run task.
    struct RunInputs {
        QUuid runId;
        InsightRun run; // as start created it
        Settings settings;
        CloudCredential credential;
        std::optional<QString> routingContext;
        qint64 routingRevision = 0;
        std::optional<PublicSearchIntent> intent;
        QuestionPolicy startPolicy;
        std::optional<PythonRequest> python;
        double sessionTime = 0;
        CancelToken cancel; // the run task's own token
    };
    // The question a run answers and whether it searches public sources; routing replaces it.
    struct RunFocus {
        QUuid questionId;
        qint64 questionRevision = 0;
        bool web = false;
        std::optional<PublicSearchIntent> researchIntent;
    };
    using StreamResult = std::expected<QJsonObject, InsightError>;

    void setStatus(const QString &status);
    void setDraft(const QString &draft);
    void setRunning(bool running);
    [[nodiscard]] double elapsedMs() const;
    [[nodiscard]] QString runKey() const;

    void finish(const QUuid &runId, InsightOutcome outcome, const std::optional<QString> &reason);
    // Shows a finished card (journal hook included) and ends its run as displayed; false when
    // the coordinator went away meanwhile.
    [[nodiscard]] bool display(const InsightEntry &card, const QUuid &runId);
    void persist();
    void sendCancelRequest(const QUuid &runId, const QString &token);

    // Service protocol.
    [[nodiscard]] std::expected<HttpRequest, InsightError> request(const QString &path,
        const std::optional<QJsonObject> &body) const;
    [[nodiscard]] QCoro::Task<StreamResult> json(QString path, std::optional<QJsonObject> body, CancelToken cancel);
    [[nodiscard]] QCoro::Task<StreamResult> stream(QString path, QJsonObject body, QUuid id, CancelToken task);
    [[nodiscard]] QCoro::Task<std::expected<Interpretation, InsightError>> route(
        QString context, CloudCredential credential, CancelToken cancel);
    // One accepted event of a stream; a result or an error ends the stream.
    [[nodiscard]] std::optional<StreamResult> handleEvent(
        const QString &path, const QUuid &id, const QJsonObject &event);
    void account(const QString &path, const QUuid &id, const QJsonObject &event);

    // Tasks of a run.
    static QCoro::Task<void> watchdogTask(QPointer<InsightCoordinator> self, QUuid runId, CancelToken cancel,
        std::shared_ptr<SteadyClock> clock);
    static QCoro::Task<void> checkpointTask(QPointer<InsightCoordinator> self, QUuid runId, CancelToken cancel,
        std::shared_ptr<SteadyClock> clock);
    static QCoro::Task<void> runTask(QPointer<InsightCoordinator> self, std::shared_ptr<RunInputs> inputs);
    [[nodiscard]] QCoro::Task<std::expected<void, InsightError>> runPhases(std::shared_ptr<RunInputs> inputs);
    // Finds the question in the routing context and resolves its policy and research.
    [[nodiscard]] QCoro::Task<std::expected<RunFocus, InsightError>> routingPhase(std::shared_ptr<RunInputs> inputs);
    [[nodiscard]] QCoro::Task<std::expected<void, InsightError>> registrationPhase(
        std::shared_ptr<RunInputs> inputs, QUuid questionId, qint64 questionRevision, bool web);
    [[nodiscard]] QCoro::Task<std::expected<void, InsightError>> pythonPhase(
        std::shared_ptr<RunInputs> inputs, QUuid questionId, qint64 questionRevision);
    // The research handle; none when the run goes on without web evidence.
    [[nodiscard]] QCoro::Task<std::expected<std::optional<QString>, InsightError>> researchPhase(
        std::shared_ptr<RunInputs> inputs, PublicSearchIntent intent);
    [[nodiscard]] QCoro::Task<std::expected<void, InsightError>> insightsPhase(std::shared_ptr<RunInputs> inputs,
        QUuid questionId, std::optional<QString> researchHandle);
    // The provider's context of one attempt, stamped with the tracked question.
    [[nodiscard]] QCoro::Task<std::expected<QJsonObject, InsightError>> insightsContext(
        std::shared_ptr<RunInputs> inputs, QUuid questionId, qint64 snapshotRevision);
    // Turns the insights result into the card it shows, or the run's end without one.
    [[nodiscard]] std::expected<void, InsightError> showInsight(const QUuid &runId, const QUuid &questionId,
        qint64 snapshotRevision, const QJsonObject &result, const QJsonObject &context);
    static QCoro::Task<void> researchTask(
        QPointer<InsightCoordinator> self, QJsonObject body, QUuid runId, CancelToken cancel, OneShot<StreamResult> done);
    static QCoro::Task<void> cancelRequestTask(std::shared_ptr<InsightTransport> network, HttpRequest request,
        std::shared_ptr<SharedCompletion> done);
    static QCoro::Task<void> webSearchOffTask(QPointer<InsightCoordinator> self, QUuid runId);

    QList<InsightEntry> m_entries;
    QString m_draft;
    QString m_status = QStringLiteral("Ready when you need a deeper look.");
    bool m_running = false;
    RunRecorder m_recorder;
    QuestionTracker m_tracker;
    std::optional<CancelToken> m_task;
    std::optional<CancelToken> m_researchTask;
    qint64 m_lastObservedRevision = -1;
    std::optional<QuestionPolicy> m_policy;
    std::optional<PublicSearchIntent> m_latestIntent;
    bool m_searchDisabled = false;
    qint64 m_expectedUsage = 0;
    qint64 m_receivedUsage = 0;
    bool m_costsComplete = true;
    std::optional<CancelToken> m_checkpoint;
    std::shared_ptr<SharedCompletion> m_cancellation;
    qint64 m_generation = 0;
    std::optional<CancelToken> m_watchdog;
    std::optional<QUuid> m_id;
    SteadyClock::Duration m_began {};
    std::optional<QUuid> m_owner;
    QUuid m_sessionID;
    QString m_token;
    QSet<QString> m_submitted;
    std::unique_ptr<InsightJournal> m_journal;
    std::shared_ptr<InsightTransport> m_network;
    bool m_persistRuns = true;
    QString m_baseUrl;
    std::shared_ptr<SteadyClock> m_clock;
    std::shared_ptr<WallClock> m_wallClock;
};

} // namespace brivane
