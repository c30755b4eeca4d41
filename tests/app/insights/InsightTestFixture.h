/*
 * Gives each test one InsightCoordinator talking real HTTP to a FakeInsightService, over a fresh
 * temporary data root and the test's owner and session. SetUp wires the coordinator's callbacks
 * and its draft and status signals into lists, and counts the snapshot closure's calls while it
 * hands back the fixed context. Tests start runs with ask and startManual, or call start and
 * observe directly, wait with waitIdle, and inspect lastRun() and the recorded lists. TearDown
 * releases the coordinator first and then lets queued work finish.
 */
#pragma once

#include "app/insights/InsightCoordinator.h"
#include "core/async/ManualClock.h"
#include "core/foundation/Uuid.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"
#include "support/FakeInsightService.h"
#include "support/QtPrinters.h"
#include "support/TemporaryHome.h"

#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace brivane::test {

// A coordinator talking real HTTP to the fake service, with a manual clock for its
// watchdog and checkpoint.
class InsightFixture : public ::testing::Test
{
protected:
    // A released coordinator's cancel request and timers end on later turns of the loop.
    void TearDown() override
    {
        coordinator.reset();
        // The 100 ms of events run while the server still exists, so the released coordinator's
        // late requests and timers can finish.
        processEventsFor(std::chrono::milliseconds(100));
    }

    void SetUp() override
    {
        // The manual clock moves only when a test advances it, and the coordinator's wall clock is
        // taken from it.
        clock = std::make_shared<ManualClock>();
        dataRoot = TemporaryHome::home() + QStringLiteral("/data");
        coordinator = std::make_unique<InsightCoordinator>(InsightCoordinator::Options {
            nullptr, true, server.baseUrl(), dataRoot, clock, clock->wallClock()});
        // Counts each call and returns the current context, so a test can change the context
        // before a run or check that a run never asked for a snapshot.
        coordinator->snapshot = [this]() -> QCoro::Task<std::expected<QJsonObject, AppError>> {
            ++snapshots;
            co_return context;
        };
        coordinator->onDisplay = [this](const InsightEntry &entry) { displayed.append(entry); };
        coordinator->onTrace = [this](const ModelTraceEvent &event) { traces.append(event); };
        coordinator->onEvent = [this](const QString &title, const QString &, const QUuid &) { events.append(title); };
        // Using the coordinator as the context object disconnects these slots when the coordinator
        // is destroyed, including when a test replaces it.
        QObject::connect(coordinator.get(), &InsightCoordinator::draftChanged, coordinator.get(),
            [this] { drafts.append(coordinator->draft()); });
        QObject::connect(coordinator.get(), &InsightCoordinator::statusChanged, coordinator.get(),
            [this] { statuses.append(coordinator->status()); });
        settings.setInsightMode(InsightMode::onDemand);
        credential.access_token = QStringLiteral("token-1");
        credential.user.id = owner;
        // Resetting to owner and session here means every test starts with an empty tracked
        // question and no entries.
        coordinator->reset(owner, session);
    }

    // A routed moment asking `question`.
    static Interpretation moment(const QString &question, const QString &relation = QStringLiteral("new"),
        const QString &type = QStringLiteral("system_design"), const QString &evidence = QStringLiteral("none"))
    {
        Interpretation interpretation;
        interpretation.action = QStringLiteral("answer");
        interpretation.question = question;
        interpretation.reason = QStringLiteral("asked");
        interpretation.question_relation = relation;
        interpretation.question_type = type;
        interpretation.deep_need = QStringLiteral("high");
        interpretation.external_evidence_need = evidence;
        return interpretation;
    }

    // Observes a non-manual moment with the given revision, which updates the tracked question
    // without starting a manual run.
    void ask(const QString &question, qint64 revision = 0)
    {
        coordinator->observe(moment(question), settings, credential, false, revision);
    }

    // A manual run for the tracked question.
    void startManual()
    {
        coordinator->start(settings, credential, true, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, 0);
    }

    // Returns false on timeout instead of failing, so callers wrap it in ASSERT_TRUE.
    [[nodiscard]] bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return waitUntil([&] { return !coordinator->running(); }, timeout);
    }

    // The run appended last to the recorder, which is the one started last.
    [[nodiscard]] const InsightRun &lastRun() const { return coordinator->recorder().runs().last(); }

    FakeHttpServer server;
    FakeInsightService service {server};
    std::shared_ptr<ManualClock> clock;
    QString dataRoot;
    std::unique_ptr<InsightCoordinator> coordinator;
    Settings settings;
    CloudCredential credential;
    const QUuid owner = newUuid();
    const QUuid session = newUuid();
    // What the snapshot closure returns. The Python test checks that a Python request's snapshot
    // does not come from this object.
    QJsonObject context {
        {QStringLiteral("sessionEpoch"), QStringLiteral("epoch-1")},
        {QStringLiteral("questionID"), QStringLiteral("provider's")},
        {QStringLiteral("context"), QStringLiteral("Interviewer: design a cache")},
        {QStringLiteral("displayedQuickPromptIDs"),
            QJsonArray {QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"), QStringLiteral("not-a-uuid")}},
        {QStringLiteral("lastIncludedTranscriptEventID"), QJsonValue::Null},
        {QStringLiteral("sessionTime"), 42.5},
    };
    int snapshots = 0;
    QList<InsightEntry> displayed;
    QList<ModelTraceEvent> traces;
    QStringList events;
    QStringList drafts;
    QStringList statuses;
};

} // namespace brivane::test
