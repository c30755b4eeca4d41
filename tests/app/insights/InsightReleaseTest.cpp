#include "InsightTestFixture.h"

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

// The coordinator released while its stream waits: the run's stream is then the last holder
// of the HTTP transport and lets go of it inside its reply's abort. The timing of the
// release varies, so it is repeated. Nothing of it may stay open on the service's side.
TEST_F(InsightFixture, ReleasingTheCoordinatorMidRunIsSafe)
{
    service.onStream(u"python"_qs, [](const RecordedRequest &r) {
        return FakeHttpReply::stream(FakeInsightService::answerLines(r, {u"Thinking"_qs}, {}), 600s);
    });
    for (int i = 0; i < 300; ++i) {
        coordinator = std::make_unique<InsightCoordinator>(
            InsightCoordinator::Options {nullptr, true, server.baseUrl(), dataRoot, clock, clock->wallClock()});
        coordinator->reset(owner, newUuid());
        coordinator->start(settings, credential, true, std::nullopt, std::nullopt, 0,
            PythonRequest::make(u"print(1)"_qs, {}), u"Q"_qs, 1);
        ASSERT_TRUE(coordinator->running());
        processEventsFor(std::chrono::milliseconds(i % 20));
        coordinator.reset();
        processEventsFor(10ms);
    }
    // Every stream was aborted and every transport let go: no request stays open.
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 5s)) << server.openConnections();
}
