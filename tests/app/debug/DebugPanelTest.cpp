// The debug window's content and its controller, offscreen, over a local session.
#include "app/debug/DebugDockLayout.h"
#include "app/debug/DebugEntryView.h"
#include "app/debug/DebugPanelController.h"
#include "app/debug/DebugPanelView.h"
#include "app/debug/DebugPayloadView.h"
#include "app/session/SessionModel.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace brivane;

namespace debug_panel_test {

// Builds a trace event for the given id and phase. Only the response phase gets status 200, so a
// request built here carries no status code set by this helper.
ModelTraceEvent modelEvent(const QUuid &id, ModelTraceEvent::Phase phase, const QString &body)
{
    ModelTraceEvent event;
    event.id = id;
    event.phase = phase;
    event.body = body;
    if (phase == ModelTraceEvent::Phase::response)
        event.statusCode = 200;
    return event;
}

// Fixture over one session model, with an optional interview window and a controller that only
// some tests create.
class DebugPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { model = std::make_unique<SessionModel>(false); }
    // Tears down in the order controller, interview, model, so the controller is destroyed before
    // the widget and model it was built over. Processing events afterwards handles anything still
    // posted before the next test starts.
    void TearDown() override
    {
        controller.reset();
        interview.reset();
        model.reset();
        QCoreApplication::processEvents();
    }

    // A trace with one decision record and one model prompt still waiting for its reply.
    QUuid fillTrace()
    {
        // The trace is built on a local store and handed to the model whole. Later steps copy it
        // back out with debugTrace(), change the copy and set it again, which is how new events
        // reach the view here.
        DebugTraceStore trace;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        trace.record(u"Question routed"_qs, u"Info"_qs, u"routing detail"_qs, std::nullopt, std::nullopt,
            QUuid::createUuid(), now);
        // The prompt's id is returned so the test can later send a response with the same id and
        // complete that prompt.
        const QUuid id = QUuid::createUuid();
        trace.receive(modelEvent(id, ModelTraceEvent::Phase::request, u"{\"input\":\"Q\"}"_qs), now, false);
        model->setDebugTrace(trace);
        return id;
    }

    std::unique_ptr<SessionModel> model;
    std::unique_ptr<QWidget> interview;
    std::unique_ptr<DebugPanelController> controller;
};

TEST_F(DebugPanelTest, MinimalShowsPromptsAndDetailedEveryRecord)
{
    // A fresh view starts in Minimal with an empty trace, so the count line reads 0 and the empty
    // label is shown.
    DebugPanelView view(*model);
    EXPECT_FALSE(view.detailed());
    EXPECT_EQ(view.modelLabel()->text(), u"gpt-6.1-sol / low · Cloud AI · brivane account"_qs);
    EXPECT_EQ(view.countLabel()->text(), u"Recorded model requests · 0"_qs);
    EXPECT_FALSE(view.emptyLabel()->isHidden());

    // The trace now holds two entries, but Minimal lists only the prompt.
    const QUuid promptId = fillTrace();
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.rows().first()->titleLabel()->text(), u"Generate · Prompt"_qs);
    EXPECT_TRUE(view.emptyLabel()->isHidden());
    EXPECT_EQ(view.summaryLabel()->text(), u"Generate 1"_qs);

    // Detailed lists both in store order: the decision record was recorded first, so the prompt is
    // at index 1.
    view.detailedButton()->click();
    EXPECT_TRUE(view.detailed());
    ASSERT_EQ(view.rows().size(), 2);
    EXPECT_EQ(view.rows().at(1)->titleLabel()->text(), u"Generate · Responses"_qs);
    EXPECT_TRUE(view.countLabel()->text().startsWith(u"Bounded view · 2 records · "_qs));

    // An open row shows the request and waits for its response; the reply fills it in.
    DebugEntryView *row = view.rows().at(1);
    // Expanding the row builds its request view at once. The response view and the waiting label
    // depend on whether a reply has arrived.
    row->toggle()->click();
    ASSERT_TRUE(row->requestView() != nullptr);
    EXPECT_EQ(row->requestView()->titleLabel()->text(), u"Actual request body"_qs);
    ASSERT_TRUE(row->waitingLabel() != nullptr);
    EXPECT_EQ(row->waitingLabel()->text(), u"Waiting for response…"_qs);
    DebugTraceStore trace = model->debugTrace();
    trace.receive(modelEvent(promptId, ModelTraceEvent::Phase::response, u"{\"output\":[]}"_qs),
        QDateTime::currentDateTimeUtc(), false);
    model->setDebugTrace(trace);
    // The same row object is still at index 1, so the row is updated in place rather than rebuilt
    // when the trace changes.
    ASSERT_EQ(view.rows().at(1), row);
    EXPECT_TRUE(row->waitingLabel() == nullptr);
    ASSERT_TRUE(row->responseView() != nullptr);
    EXPECT_EQ(row->responseView()->titleLabel()->text(), u"Raw model response / error"_qs);

    // The decision record leaves the list in Minimal and comes back collapsed.
    view.rows().first()->setExpanded(true);
    // Back in Minimal, the prompt row's request view takes the "Prompt sent" title instead of
    // "Actual request body".
    view.minimalButton()->click();
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.rows().first()->requestView()->titleLabel()->text(), u"Prompt sent"_qs);
    view.setDetailed(true);
    EXPECT_FALSE(view.rows().first()->isExpanded());
}

TEST_F(DebugPanelTest, ClearViewEmptiesTheListAndCloseSwitchesDebugOff)
{
    DebugPanelView view(*model);
    model->setDebugEnabled(true);
    fillTrace();
    view.setDetailed(true);
    ASSERT_EQ(view.rows().size(), 2);

    // Clearing empties only the view. The store's dropped count stays 0, and the history and empty
    // labels change their wording.
    view.clearButton()->click();
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_EQ(model->debugTrace().dropped(), 0);
    EXPECT_EQ(view.historyLabel()->text(), u"View cleared · new events will appear here"_qs);
    EXPECT_EQ(view.emptyLabel()->text(), u"No records in this view."_qs);
    // New records keep arriving after a clear.
    model->log(u"after the clear"_qs);
    EXPECT_EQ(view.rows().size(), 1);

    // The close button switches Debug off on the model, and the list empties with it.
    view.closeButton()->click();
    EXPECT_FALSE(model->debugEnabled());
    EXPECT_TRUE(view.rows().isEmpty());
}

// The interview window is given a size so the controller has a real frame to dock beside.
TEST_F(DebugPanelTest, TheControllerMakesOnePanelOnFirstShowAndHidesItInPlace)
{
    interview = std::make_unique<QWidget>();
    interview->resize(940, 610);
    interview->show();
    controller = std::make_unique<DebugPanelController>(*model, interview.get());

    // Before any debug window exists, the levels count as not matching.
    EXPECT_FALSE(controller->matchesInterviewLevel());
    // Hiding before anything was shown creates no window.
    controller->setVisible(false);
    EXPECT_EQ(controller->debugPanel(), nullptr);

    model->setDebugEnabled(true);
    controller->setVisible(true);
    // A second show makes no second window; the interview still has exactly one child window.
    controller->setVisible(true);
    ASSERT_NE(controller->debugPanel(), nullptr);
    QWidget *panel = controller->debugPanel();
    EXPECT_EQ(panel->windowTitle(), u"brivane · Debug"_qs);
    EXPECT_EQ(panel->minimumSize(), DebugPanelController::minimumSize);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(DebugPanelController::childWindows(*interview).size(), 1);
    EXPECT_TRUE(controller->matchesInterviewLevel());

    // Hiding keeps the same window object and detaches it from the interview's child windows.
    controller->setVisible(false);
    EXPECT_EQ(controller->debugPanel(), panel);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(DebugPanelController::childWindows(*interview).isEmpty());

    // Destroying the interview makes the controller drop its panel. After that, no later show can
    // create one.
    interview.reset();
    EXPECT_EQ(controller->debugPanel(), nullptr);
    EXPECT_FALSE(controller->matchesInterviewLevel());
    controller->setVisible(true);
    EXPECT_EQ(controller->debugPanel(), nullptr);
}

TEST_F(DebugPanelTest, TheDebugWindowFollowsThePanelsLevelAndPosition)
{
    interview = std::make_unique<QWidget>();
    interview->setGeometry(20, 40, 300, 400);
    interview->show();
    controller = std::make_unique<DebugPanelController>(*model, interview.get());
    model->setDebugEnabled(true);
    controller->setVisible(true);
    QWidget *panel = controller->debugPanel();
    ASSERT_NE(panel, nullptr);
    const QRect screen = interview->screen()->availableGeometry();
    // The expected frames come from the same layout function, using the width 440 and the
    // interview's own minimum size.
    const auto expected = DebugDockLayout::frames(interview->geometry(), 440, screen, interview->minimumSize());
    EXPECT_EQ(panel->geometry(), expected.debug);
    EXPECT_EQ(interview->geometry(), expected.parent);

    // The panel moves: the debug window follows.
    interview->move(interview->x() + 10, interview->y() + 15);
    // Only the top edge and the height are checked after the move, because the horizontal side
    // depends on the screen room.
    EXPECT_EQ(panel->geometry().topLeft().y(), interview->geometry().y());
    EXPECT_EQ(panel->height(), interview->height());

    // Debug off: a move of the panel leaves the debug window where it is.
    const QRect before = panel->geometry();
    model->setDebugEnabled(false);
    interview->move(interview->x() + 5, interview->y() + 5);
    EXPECT_EQ(panel->geometry(), before);

    // Raising the interview to stay on top makes the levels differ until syncWindowLevel copies
    // the level over.
    interview->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    EXPECT_FALSE(controller->matchesInterviewLevel());
    controller->syncWindowLevel();
    EXPECT_TRUE(controller->matchesInterviewLevel());
    EXPECT_EQ(DebugPanelController::windowLevel(*panel), DebugPanelController::floatingLevel);
}

TEST_F(DebugPanelTest, TheWindowSystemNeverClosesTheDebugWindow)
{
    interview = std::make_unique<QWidget>();
    interview->show();
    controller = std::make_unique<DebugPanelController>(*model, interview.get());
    model->setDebugEnabled(true);
    controller->setVisible(true);
    ASSERT_NE(controller->debugPanel(), nullptr);

    // close() returns false, so the close is refused. The refusal still switches Debug off, and
    // the controller keeps its window.
    EXPECT_FALSE(controller->debugPanel()->close());
    EXPECT_FALSE(model->debugEnabled());
    EXPECT_NE(controller->debugPanel(), nullptr);
}

} // namespace debug_panel_test
