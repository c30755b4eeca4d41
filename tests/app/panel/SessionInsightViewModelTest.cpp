/*
 * Tests SessionInsightViewModel, the adapter through which insight views read and change a
 * SessionModel. Reads pass straight through, a settings write becomes a single write of the
 * session's settings, and session changes come back out as the adapter's signals. An InsightColumn
 * built on the adapter starts and cancels a run against a FakeInsightService. That service queues
 * replies on the harness's server. The harness also supplies the models and waitUntil.
 */
#include "app/session/SessionHarness.h"

#include "app/insights/InsightColumn.h"
#include "app/insights/InsightControls.h"
#include "app/insights/InsightCoordinator.h"
#include "app/insights/PythonTestSheet.h"
#include "app/panel/SessionInsightViewModel.h"
#include "platform/system/FakeUrlOpener.h"

#include "support/FakeInsightService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace session_insight_view_model_test {

class SessionInsightViewModelTest : public SessionHarness
{
protected:
    // The fixture starts with an empty list of live input operations, so only what each test does
    // drives the session.
    SessionInsightViewModelTest() { inputOperations = QList<LiveInputLoop::Operation> {}; }

    void TearDown() override
    {
        // The column is destroyed before the harness tears down, because it holds an adapter owned
        // by the session model and must not outlive it.
        column.reset();
        SessionHarness::TearDown();
    }

    // A signed-in session that is running, with insights on demand.
    SessionModel &liveSession()
    {
        // Settings are copied, changed and written back whole; on-demand mode means a run starts
        // only when one is requested.
        SessionModel &m = signedInWithJournal();
        Settings settings = m.settings();
        settings.setInsightMode(InsightMode::onDemand);
        m.setSettings(settings);
        m.setActive(true);
        return m;
    }

    FakeInsightService service {server};
    std::unique_ptr<InsightColumn> column;
};

TEST_F(SessionInsightViewModelTest, ReadsAndSignalsFollowTheSessionAndItsCoordinator)
{
    SessionModel &m = makeModel(false);
    // This adapter has no parent and lives on the stack, so it is gone before the model it reads.
    SessionInsightViewModel adapter(m);
    QSignalSpy settingsSpy(&adapter, &InsightViewModel::settingsChanged);
    QSignalSpy stateSpy(&adapter, &InsightViewModel::sessionStateChanged);
    QSignalSpy promptsSpy(&adapter, &InsightViewModel::promptsChanged);
    QSignalSpy statusSpy(&adapter, &InsightViewModel::statusChanged);

    EXPECT_EQ(adapter.status(), u"Ready when you need a deeper look."_qs);
    EXPECT_FALSE(adapter.running());
    EXPECT_TRUE(adapter.entries().isEmpty());
    EXPECT_EQ(adapter.questionText(), QString());

    // A settings write through the views is one write of the session's settings.
    Settings settings = adapter.settings();
    settings.setWebSearch(false);
    adapter.setSettings(settings);
    EXPECT_FALSE(m.settings().webSearch());
    EXPECT_EQ(settingsSpy.size(), 1);

    m.startDemo();
    EXPECT_TRUE(adapter.active());
    EXPECT_TRUE(adapter.demo());
    EXPECT_FALSE(adapter.paused());
    // At least two state signals are expected, one for becoming active and one for demo mode; more
    // are allowed.
    EXPECT_GE(stateSpy.size(), 2); // active and demo
    promptsSpy.clear();
    statusSpy.clear();
    m.setPrompts({PromptEntry {}});
    EXPECT_EQ(promptsSpy.size(), 1);
    EXPECT_EQ(adapter.prompts().size(), 1);

    // The demo asks the service for nothing.
    adapter.requestInsight();
    EXPECT_FALSE(adapter.running());
    EXPECT_TRUE(server.requests().isEmpty());

    // Cancelling while idle changes nothing.
    adapter.cancelInsight();
    EXPECT_EQ(adapter.status(), u"Ready when you need a deeper look."_qs);
    EXPECT_EQ(statusSpy.size(), 0);
}

TEST_F(SessionInsightViewModelTest, TheColumnRunsAndCancelsThroughTheSession)
{
    SessionModel &m = liveSession();
    // The session model is passed as parent, so the model owns the adapter and the column only
    // borrows it.
    auto *adapter = new SessionInsightViewModel(m, &m);
    column = std::make_unique<InsightColumn>(adapter, std::make_shared<FakeUrlOpener>());
    column->show();
    ASSERT_TRUE(column->requestButton()->isEnabled());
    EXPECT_TRUE(column->pythonButton()->isEnabled());
    EXPECT_FALSE(column->cancelButton()->isVisible());

    // The routing step never answers, so the run stays in flight.
    service.enqueueRouting(FakeHttpReply::json(200, QJsonObject {}).after(600s));
    m.setTranscripts({Transcript {u"t1"_qs, Speaker::interviewer, u"How would you shard this table?"_qs, true, 1}});
    column->requestButton()->click();
    ASSERT_TRUE(adapter->running());
    EXPECT_FALSE(column->requestButton()->isEnabled());
    EXPECT_TRUE(column->cancelButton()->isVisible());
    // The status text changes asynchronously once the run gets under way, so the test polls for it
    // rather than checking at once.
    EXPECT_TRUE(waitUntil([this] { return column->statusLabel()->text() == u"Identifying the current question…"_qs; }));

    // Cancelling takes effect straight away: the run stops, the status reads "Cancelled" and the
    // request button is enabled again.
    column->cancelButton()->click();
    EXPECT_FALSE(adapter->running());
    EXPECT_EQ(column->statusLabel()->text(), u"Cancelled"_qs);
    EXPECT_FALSE(column->cancelButton()->isVisible());
    EXPECT_TRUE(column->requestButton()->isEnabled());

    // Paused: neither button can be pressed.
    m.setPaused(true);
    EXPECT_FALSE(column->requestButton()->isEnabled());
    EXPECT_FALSE(column->pythonButton()->isEnabled());
}

} // namespace session_insight_view_model_test
