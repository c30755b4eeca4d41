/*
 * Checks that an on-demand insight request sends the routing step a context built from the recent
 * transcript and the latest screen, and that a request outside a running, unpaused session starts
 * nothing. The fixture builds an active, signed-in, journaled session with on-demand insights. It
 * reads back the `context` field of each routing request the fake server recorded, so assertions
 * see exactly what was sent.
 */
#include "SessionHarness.h"

#include "app/insights/InsightCoordinator.h"

#include "support/FakeInsightService.h"

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace session_model_insight_request_test {

class SessionModelInsightRequest : public SessionHarness
{
protected:
    // Returns the harness's signed-in, journaled session switched to on-demand insights and marked
    // active, the state in which requestInsight is expected to start a run.
    SessionModel &liveSession()
    {
        SessionModel &m = signedInWithJournal();
        Settings settings = m.settings();
        settings.setInsightMode(InsightMode::onDemand);
        m.setSettings(settings);
        m.setActive(true);
        return m;
    }

    static Transcript segment(int index, Speaker speaker)
    {
        return Transcript {QStringLiteral("s%1").arg(index), speaker, QStringLiteral("line %1").arg(index), true, 1};
    }

    // The contexts sent to the routing step so far.
    QStringList routedContexts()
    {
        QStringList contexts;
        for (const RecordedRequest &request : server.requests())
            if (request.path == FakeInsightService::path(u"route"_qs))
                contexts.append(request.jsonBody()[u"context"_qs].toString());
        return contexts;
    }

    FakeInsightService service {server};
};

TEST_F(SessionModelInsightRequest, WithoutATrackedQuestionTheLastEightSegmentsAndTheScreenAreRouted)
{
    SessionModel &m = liveSession();
    // One failing reply is queued per request, so each run ends quickly and the test only has to
    // read what was routed.
    service.enqueueRouting(FakeHttpReply::json(500, QJsonObject {}));
    service.enqueueRouting(FakeHttpReply::json(500, QJsonObject {}));

    // Fewer than eight segments: all of them.
    m.setTranscripts({segment(1, Speaker::interviewer), segment(2, Speaker::candidate)});
    m.setLatestScreen(u"def solve():"_qs);
    m.requestInsight();
    ASSERT_TRUE(waitUntil([&m] { return !m.insights().running(); }, 10s));
    ASSERT_EQ(routedContexts().size(), 1);
    // Interviewer segments are labelled "Interviewer", candidate segments "You", and the screen
    // text follows as the last line.
    EXPECT_EQ(routedContexts()[0], u"Interviewer: line 1\nYou: line 2\nScreen: def solve():"_qs);

    // Ten segments: the last eight.
    QList<Transcript> many;
    for (int i = 1; i <= 10; ++i)
        many.append(segment(i, i % 2 ? Speaker::interviewer : Speaker::candidate));
    m.setTranscripts(many);
    m.requestInsight();
    ASSERT_TRUE(waitUntil([&m] { return !m.insights().running(); }, 10s));
    ASSERT_EQ(routedContexts().size(), 2);
    EXPECT_TRUE(routedContexts()[1].startsWith(u"Interviewer: line 3\nYou: line 4\n"_qs))
        << routedContexts()[1].toStdString();
    EXPECT_TRUE(routedContexts()[1].endsWith(u"You: line 10\nScreen: def solve():"_qs));
}

TEST_F(SessionModelInsightRequest, NothingStartsUnlessALiveSessionRuns)
{
    SessionModel &m = liveSession();
    // The first request comes while paused and the second while inactive; both must be refused.
    m.setPaused(true);
    m.requestInsight();
    m.setPaused(false);
    m.setActive(false);
    m.requestInsight();
    EXPECT_FALSE(m.insights().running());
    EXPECT_TRUE(routedContexts().isEmpty());
    // The idle status text shows neither refused request touched the coordinator.
    EXPECT_EQ(m.insights().status(), u"Ready when you need a deeper look."_qs);
}

} // namespace session_model_insight_request_test
