/*
 * Drives InsightCoordinator end to end against a fake insight service over HTTP, through
 * InsightFixture. Each test scripts the service's registration and stream replies, asks a
 * question, starts a run and waits for it to go idle. It then checks the recorded InsightRun, the
 * coordinator's status, draft and entries, and the requests that reached the server. The fixture's
 * clock moves only when a test advances it, which the watchdog test relies on. The cases cover
 * streaming, failures, redirects, malformed events, cancellation, stale questions, admission
 * limits, usage sums and saving.
 */
#include "InsightTestFixture.h"

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace insight_coordinator_test {

// One result with every card field filled. Several tests use it as the completed payload, and some
// change a single field to make the run fail or hide the card.
const QJsonObject shownResult {
    {QStringLiteral("title"), QStringLiteral("Cache design")},
    {QStringLiteral("body"), QStringLiteral("Use a write-through cache")},
    {QStringLiteral("bullets"), QJsonArray {QStringLiteral("TTL"), QStringLiteral("Eviction")}},
    {QStringLiteral("sources"),
        QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("s1")}, {QStringLiteral("title"), QStringLiteral("Doc")},
            {QStringLiteral("url"), QStringLiteral("https://example.org/doc")}}}},
};

TEST_F(InsightFixture, StreamsAnInsightIntoTheDraftAndShowsTheCard)
{
    // Each delta carries the whole text so far rather than a suffix, 20 ms apart. The draft takes
    // each text as it is, which the comparison with grown below checks.
    service.onStream(u"insights"_qs, [](const RecordedRequest &request) {
        return FakeInsightService::answer(
            request, {u"Use"_qs, u"Use a write"_qs, u"Use a write-through cache"_qs}, shownResult, 20ms);
    });
    ask(u"How would you design a cache?"_qs);
    startManual();
    // running is already true right after startManual, before any reply arrives; the rest happens
    // on the event loop that waitIdle spins.
    ASSERT_TRUE(coordinator->running());
    ASSERT_TRUE(waitIdle());

    // The card grew chunk by chunk before it was shown.
    const QStringList grown {u"Use"_qs, u"Use a write"_qs, u"Use a write-through cache"_qs};
    // drafts records every draft change, including empty drafts such as the one left after the
    // card replaces it, so empty entries are dropped before comparing.
    QStringList nonEmpty = drafts;
    nonEmpty.removeAll(QString());
    EXPECT_EQ(nonEmpty, grown);
    EXPECT_TRUE(coordinator->draft().isEmpty());
    ASSERT_EQ(coordinator->entries().size(), 1);
    const InsightEntry &card = coordinator->entries().first();
    EXPECT_EQ(card.title, u"Cache design"_qs);
    EXPECT_EQ(card.bullets, (QStringList {u"TTL"_qs, u"Eviction"_qs}));
    EXPECT_EQ(card.sources.size(), 1);
    EXPECT_EQ(card.sections, QList<AnswerSection> {});
    EXPECT_EQ(card.time, 42.5);
    EXPECT_EQ(card.questionID, coordinator->tracker().id());
    EXPECT_EQ(displayed, coordinator->entries());
    EXPECT_EQ(coordinator->status(), u"Following the conversation"_qs);
    EXPECT_TRUE(statuses.contains(u"Preparing a deeper look…"_qs));
    EXPECT_TRUE(statuses.contains(u"Considering the latest conversation…"_qs));

    const InsightRun &run = lastRun();
    EXPECT_EQ(run.outcome, InsightOutcome::displayed);
    EXPECT_EQ(run.model, u"gpt-stream"_qs); // the accepted event's model beats the registration's
    EXPECT_EQ(run.effort, u"high"_qs);
    EXPECT_EQ(run.inputTokens, 100);
    EXPECT_EQ(run.outputTokens, 20);
    EXPECT_EQ(run.estimatedCostUSD, 0.002);
    EXPECT_EQ(run.pricingVersion, u"prices-1"_qs);
    EXPECT_EQ(run.synthesisMs, 800);
    // A single usage report for the stream counts as complete; the usage test shows that two
    // reports make it false.
    EXPECT_EQ(run.usageComplete, true);
    EXPECT_EQ(run.pythonRequested, false);
    EXPECT_EQ(run.policyVersion, u"interview-v1"_qs);
    EXPECT_EQ(run.sessionID, session);
    ASSERT_TRUE(run.phases.has_value());
    ASSERT_EQ(run.phases->size(), 1);
    EXPECT_EQ(run.phases->at(0).phase, u"insights"_qs);
    EXPECT_TRUE(run.phases->at(0).endMs.has_value());
    EXPECT_TRUE(run.firstTextMs.has_value());
    EXPECT_EQ(run.quickPromptIDs, QList<QUuid> {parseUuid(u"7C9E6679-7425-40DE-944B-E07FC1F90AE7").value()});

    // What went over the wire.
    const auto registrations = service.requestsTo(u"operations"_qs);
    ASSERT_EQ(registrations.size(), 1);
    const QJsonObject registration = registrations.first().jsonBody();
    EXPECT_EQ(registration.value(u"id"_qs).toString(), uuidUpper(run.id));
    EXPECT_EQ(registration.value(u"sessionID"_qs).toString(), uuidUpper(session));
    EXPECT_EQ(registration.value(u"remainingMs"_qs).toInteger(), 120000); // the manual clock stood still
    EXPECT_EQ(registration.value(u"web"_qs).toBool(), false);
    EXPECT_EQ(registration.value(u"policy"_qs).toObject().value(u"type"_qs).toString(), u"system_design"_qs);
    EXPECT_EQ(registrations.first().header("Authorization"), "Bearer token-1");
    const auto streams = service.requestsTo(u"insights"_qs);
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject body = streams.first().jsonBody();
    EXPECT_EQ(body.value(u"debug"_qs).toBool(), true);
    EXPECT_FALSE(body.contains(u"researchHandle"_qs));
    const QJsonObject sent = body.value(u"snapshot"_qs).toObject();
    EXPECT_EQ(sent.value(u"questionID"_qs).toString(), uuidUpper(coordinator->tracker().id()));
    EXPECT_EQ(sent.value(u"question"_qs).toString(), u"How would you design a cache?"_qs);
    EXPECT_EQ(sent.value(u"sessionEpoch"_qs).toString(), u"epoch-1"_qs);
    // No transcript event was included, so the field is sent as JSON null rather than left out.
    EXPECT_TRUE(sent.value(u"lastIncludedTranscriptEventID"_qs).isNull());

    // Traces: the prompt and the end of the attempt; one usage journal event.
    ASSERT_EQ(traces.size(), 2);
    EXPECT_EQ(traces.at(0).phase, ModelTraceEvent::Phase::request);
    EXPECT_EQ(traces.at(0).body, u"[1,2]"_qs);
    EXPECT_EQ(traces.at(1).phase, ModelTraceEvent::Phase::response);
    EXPECT_EQ(traces.at(1).statusCode, 200);
    EXPECT_EQ(traces.at(1).elapsed, 1.5);
    // The response trace carries the run's id as its group, tying the trace to the recorded run.
    EXPECT_EQ(traces.at(1).groupID, run.id);
    EXPECT_EQ(events, QStringList {u"Insights timing & usage"_qs});
}

TEST_F(InsightFixture, FailuresBecomeOutcomesCodesAndTexts)
{
    // Each case scripts the service, then asks a new question and starts it by hand. The checks
    // cover the outcome, the reason code and the status text.
    struct Case {
        const char *name;
        std::function<void()> script;
        InsightOutcome outcome;
        const char *reason;
        const char *status;
    };
    // The shared status text for failures that have no text of their own.
    const char *unavailable = "Insight unavailable. Captions and quick prompts continue.";
    // Serves the lines built for each request 5 ms apart; when drop is set, droppingAfter cuts the
    // reply off part way through.
    const auto streamLines = [&](std::function<QList<QByteArray>(const RecordedRequest &)> lines,
                                 std::optional<qsizetype> drop = std::nullopt) {
        service.onStream(u"insights"_qs, [lines, drop](const RecordedRequest &request) {
            FakeHttpReply reply = FakeHttpReply::stream(lines(request), 5ms);
            if (drop)
                reply.droppingAfter(*drop);
            return reply;
        });
    };
    // A 200 registration with an empty object, so that in the cases using it the stream decides
    // the result.
    const auto ok = [&] {
        service.setRegistration(FakeHttpReply::json(200, QJsonObject {}));
    };
    const Case cases[] = {
        {"registration rate limit",
            [&] { service.setRegistration(FakeHttpReply::json(429, QJsonObject {{u"error"_qs, u"RATE_LIMIT"_qs}})); },
            InsightOutcome::failed, "RATE_LIMIT", "Insights allowance reached. Captions and quick prompts continue."},
        {"registration busy",
            [&] { service.setRegistration(FakeHttpReply::json(503, QJsonObject {{u"error"_qs, u"BUSY"_qs}})); },
            InsightOutcome::failed, "BUSY", "Another Insights task is still active. Try again shortly."},
        {"registration 201 is no success",
            [&] { service.setRegistration(FakeHttpReply::json(201, QJsonObject {{u"model"_qs, u"m"_qs}})); },
            InsightOutcome::failed, "REQUEST_FAILED", unavailable},
        {"registration error that is a number",
            [&] { service.setRegistration(FakeHttpReply::json(500, QJsonObject {{u"error"_qs, 7}})); },
            InsightOutcome::failed, "REQUEST_FAILED", unavailable},
        {"stream answered 429",
            [&] {
                // A 429 on the stream, unlike a 429 on registration, ends as REQUEST_FAILED rather
                // than RATE_LIMIT.
                ok();
                service.onStream(u"insights"_qs, [](const RecordedRequest &) {
                    return FakeHttpReply::json(429, QJsonObject {{u"error"_qs, u"RATE_LIMIT"_qs}});
                });
            },
            InsightOutcome::failed, "REQUEST_FAILED", unavailable},
        {"stream with a plain JSON object",
            [&] {
                // A 200 reply that is not an event stream leaves the result unknown: reason
                // UNKNOWN_RESULT, with a status saying it was not retried.
                ok();
                service.onStream(u"insights"_qs,
                    [](const RecordedRequest &) { return FakeHttpReply::json(200, QJsonObject {{u"body"_qs, u"x"_qs}}); });
            },
            InsightOutcome::failed, "UNKNOWN_RESULT", "Connection interrupted; result unknown. It was not retried."},
        {"stream that stops after deltas",
            [&] {
                // Removing the last line drops the completed event, so the stream ends cleanly but
                // has no result. This is UNKNOWN_RESULT, not REQUEST_FAILED.
                ok();
                streamLines([](const RecordedRequest &r) {
                    QList<QByteArray> lines = FakeInsightService::answerLines(r, {u"Par"_qs}, shownResult);
                    lines.removeLast();
                    return lines;
                });
            },
            InsightOutcome::failed, "UNKNOWN_RESULT", "Connection interrupted; result unknown. It was not retried."},
        {"connection dropped mid-stream",
            [&] {
                // A cut connection is reported as REQUEST_FAILED, unlike the clean end without a
                // result in the case above.
                ok();
                streamLines([](const RecordedRequest &r) {
                    return FakeInsightService::answerLines(r, {u"Par"_qs}, shownResult);
                }, 40);
            },
            InsightOutcome::failed, "REQUEST_FAILED", unavailable},
        {"a data line that is not JSON",
            [&] {
                ok();
                streamLines([](const RecordedRequest &r) {
                    QList<QByteArray> lines = FakeInsightService::answerLines(r, {}, shownResult);
                    // Inserted after the first line, an unparseable data line fails the whole run
                    // instead of being skipped. A JSON array, by contrast, is skipped in the test
                    // further down.
                    lines.insert(1, "data: {not json\n");
                    return lines;
                });
            },
            InsightOutcome::failed, "REQUEST_FAILED", unavailable},
        {"failed event with a timeout code",
            [&] {
                ok();
                // A failed event's reason becomes the run's reason, and TIMED_OUT maps to the
                // timed_out outcome while keeping the generic status.
                streamLines([](const RecordedRequest &r) {
                    const QString op = FakeInsightService::operationOf(r);
                    const QString attempt = uuidUpper(newUuid());
                    const auto rev = FakeInsightService::revisionOf(r);
                    return QList<QByteArray> {
                        FakeInsightService::line(FakeInsightService::event(op, attempt, 0, u"accepted"_qs, rev)),
                        FakeInsightService::line(FakeInsightService::event(
                            op, attempt, 1, u"failed"_qs, rev, {{u"reason"_qs, u"TIMED_OUT"_qs}}))};
                });
            },
            InsightOutcome::timed_out, "TIMED_OUT", unavailable},
        {"nothing new to show",
            [&] {
                ok();
                // should_show false ends the run as cancelled with NO_NEW_VALUE and the idle
                // status, and no card is added.
                service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
                    QJsonObject result = shownResult;
                    result.insert(u"should_show"_qs, false);
                    return FakeInsightService::answer(r, {}, result);
                });
            },
            InsightOutcome::cancelled, "NO_NEW_VALUE", "Following the conversation"},
        {"empty body",
            [&] {
                ok();
                // A result with a title but no body is refused as REQUEST_FAILED.
                service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
                    return FakeInsightService::answer(r, {}, QJsonObject {{u"title"_qs, u"t"_qs}});
                });
            },
            InsightOutcome::failed, "REQUEST_FAILED", unavailable},
        {"sources that are not a list",
            [&] {
                ok();
                // A sources field that holds a string instead of an array fails the run rather
                // than being ignored.
                service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
                    QJsonObject result = shownResult;
                    result.insert(u"sources"_qs, u"none"_qs);
                    return FakeInsightService::answer(r, {}, result);
                });
            },
            InsightOutcome::failed, "REQUEST_FAILED", unavailable},
    };
    int question = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        ask(u"Question number %1?"_qs.arg(++question));
        startManual();
        ASSERT_TRUE(waitIdle());
        const InsightRun &run = lastRun();
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(run.reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(coordinator->status(), QString::fromUtf8(c.status));
        // Only NO_NEW_VALUE is a normal end here. Every other case takes the failure path, which
        // leaves usage incomplete and asks the service once for the operation's status.
        const bool failurePath = QByteArray(c.reason) != "NO_NEW_VALUE";
        EXPECT_EQ(run.usageComplete, !failurePath);
        if (failurePath) {
            // One status request for the operation, and nothing retried.
            EXPECT_EQ(service.requestsTo(u"operations/"_qs + uuidUpper(run.id), "GET").size(), 1);
        }
        // No case adds a card, the should_show false case included.
        EXPECT_TRUE(coordinator->entries().isEmpty());
    }
}

// A redirect within the service's origin is followed; the answer's status is the final
// reply's, not the redirect's.
TEST_F(InsightFixture, AStreamRedirectedWithinTheOriginIsFollowed)
{
    // Each status gets its own question and moved path, so the count of one request per path below
    // belongs to that redirect alone.
    for (const int status : {307, 308}) {
        SCOPED_TRACE(status);
        const QString moved = u"/moved/%1"_qs.arg(status);
        // The Location points back at the same server, so the redirect stays inside the service's
        // origin and is followed.
        server.enqueue("POST", FakeInsightService::path(u"insights"_qs),
            FakeHttpReply::text(status, "moved").withHeader("Location", server.url(moved).toEncoded()));
        server.setHandler("POST", moved,
            [](const RecordedRequest &r) { return FakeInsightService::answer(r, {u"Use"_qs}, shownResult, 2ms); });
        ask(u"Redirected %1?"_qs.arg(status));
        startManual();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
        EXPECT_EQ(coordinator->status(), u"Following the conversation"_qs);
        // The moved path was reached once, so the stream request was not sent a second time after
        // the redirect.
        EXPECT_EQ(server.requestsTo("POST", moved).size(), 1);
    }
}

TEST_F(InsightFixture, SkipsLinesAndEventsTheProtocolDoesNotAccept)
{
    service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        const QString op = FakeInsightService::operationOf(r);
        const auto rev = FakeInsightService::revisionOf(r);
        const QString a = uuidUpper(newUuid());
        const QString b = uuidUpper(newUuid());
        using S = FakeInsightService;
        const QByteArray big = "data: " + QByteArray(500'000 - 6, 'x') + "\n"; // 500,000 bytes: skipped unparsed
        // Of the deltas, only Kept reaches the draft: it comes from the accepted attempt,
        // operation and revision with a new sequence number. Dropped are the delta before
        // accepted, those from another attempt, operation or revision, the repeat of sequence 4
        // and the delta after completed.
        const QList<QByteArray> lines {
            S::line(S::event(op, a, 1, u"delta"_qs, rev, {{u"text"_qs, u"early"_qs}})), // before accepted
            ": comment\n",
            "event: delta\n",
            "data:" + encodeJson(S::event(op, a, 0, u"accepted"_qs, rev)).value() + "\n", // no space
            big,
            S::line(S::event(op, a, 0, u"accepted"_qs, rev)),
            S::line(S::event(op, b, 1, u"delta"_qs, rev, {{u"text"_qs, u"other attempt"_qs}})),
            S::line(S::event(uuidUpper(newUuid()), a, 2, u"delta"_qs, rev, {{u"text"_qs, u"other op"_qs}})),
            S::line(S::event(op, a, 3, u"delta"_qs, rev.value_or(0) + 1, {{u"text"_qs, u"other rev"_qs}})),
            S::line(S::event(op, a, 4, u"delta"_qs, rev, {{u"text"_qs, u"Kept"_qs}})),
            S::line(S::event(op, a, 4, u"delta"_qs, rev, {{u"text"_qs, u"repeated"_qs}})),
            S::line(S::event(op, a, 5, u"usage"_qs, rev, {{u"cacheHit"_qs, true}, {u"inputTokens"_qs, 50}})),
            "data: [1]\r\n", // an array is an empty event
            S::line(S::event(op, a, 6, u"completed"_qs, rev, shownResult)),
            S::line(S::event(op, a, 7, u"delta"_qs, rev, {{u"text"_qs, u"after the end"_qs}})),
        };
        return FakeHttpReply::stream(lines, 2ms);
    });
    ask(u"Why B-trees?"_qs);
    startManual();
    ASSERT_TRUE(waitIdle());
    QStringList nonEmpty = drafts;
    nonEmpty.removeAll(QString());
    EXPECT_EQ(nonEmpty, QStringList {u"Kept"_qs});
    const InsightRun &run = lastRun();
    EXPECT_EQ(run.outcome, InsightOutcome::displayed);
    // 50 is the inputTokens of the only usage report.
    EXPECT_EQ(run.inputTokens, 50);
    EXPECT_FALSE(run.estimatedCostUSD.has_value()); // a cache hit carries no cost and keeps costs complete
    EXPECT_EQ(run.usageComplete, true);
}

TEST_F(InsightFixture, CancellingMidStreamFreezesTheRunAndTellsTheService)
{
    service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        // 150 ms between deltas keeps the stream open long enough to cancel it after the first
        // one.
        return FakeInsightService::answer(r, {u"One"_qs, u"One two"_qs, u"One two three"_qs}, shownResult, 150ms);
    });
    ask(u"What is consistent hashing?"_qs);
    startManual();
    // Waiting for the first delta's text makes sure the stream is live when the cancel comes.
    ASSERT_TRUE(waitUntil([&] { return coordinator->draft() == u"One"_qs; }));
    const QUuid runId = lastRun().id;
    // cancel takes effect at once: running, status and the recorded run all change before any
    // further reply, and usage stays incomplete.
    coordinator->cancel(InsightOutcome::cancelled, u"Cancelled"_qs);
    EXPECT_FALSE(coordinator->running());
    EXPECT_EQ(coordinator->status(), u"Cancelled"_qs);
    EXPECT_EQ(lastRun().outcome, InsightOutcome::cancelled);
    EXPECT_EQ(lastRun().reason, u"Cancelled"_qs);
    EXPECT_EQ(lastRun().usageComplete, false);
    // A copy, because lastRun returns a reference; comparing against it later would not show a
    // change.
    const InsightRun frozen = lastRun();

    // The service learns of the cancel through an empty POST to the operation's cancel path,
    // carrying the token but no Content-Type.
    const QString cancelPath = FakeInsightService::path(u"operations/"_qs + uuidUpper(runId) + u"/cancel"_qs);
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("POST", cancelPath).isEmpty(); }));
    const RecordedRequest cancelRequest = server.requestsTo("POST", cancelPath).first();
    EXPECT_EQ(cancelRequest.header("Authorization"), "Bearer token-1");
    EXPECT_FALSE(cancelRequest.header("Content-Type").has_value());
    EXPECT_TRUE(cancelRequest.body.isEmpty());

    processEventsFor(700ms); // the rest of the stream would have arrived by now
    EXPECT_EQ(lastRun(), frozen);
    EXPECT_TRUE(coordinator->draft().isEmpty());
    EXPECT_TRUE(coordinator->entries().isEmpty());
    EXPECT_EQ(coordinator->status(), u"Cancelled"_qs);
    EXPECT_TRUE(service.requestsTo(u"operations/"_qs + uuidUpper(runId), "GET").isEmpty()); // no failure path
    coordinator->cancel(InsightOutcome::failed, u"again"_qs); // idle: nothing
    EXPECT_EQ(coordinator->status(), u"Cancelled"_qs);
}

// The snapshot lookup may take a while; a run cancelled meanwhile must not come back to
// life when it answers: no status, no stream, nothing counted against the next run.
TEST_F(InsightFixture, ARunCancelledDuringItsSnapshotLookupSendsNothing)
{
    service.onStream(u"insights"_qs,
        [](const RecordedRequest &r) { return FakeInsightService::answer(r, {u"Use"_qs}, shownResult, 5ms); });
    // The next lookup waits for the test; later ones answer at once.
    std::optional<OneShot<bool>> hold;
    // Replaces the coordinator's snapshot lookup. std::exchange takes the hold, so only the lookup
    // that finds it set waits on it. snapshots counts each lookup as it starts.
    coordinator->snapshot = [this, &hold]() -> QCoro::Task<std::expected<QJsonObject, AppError>> {
        ++snapshots;
        if (const std::optional<OneShot<bool>> wait = std::exchange(hold, std::nullopt))
            co_await *wait;
        co_return context;
    };

    // Cancelled while idle afterwards.
    const OneShot<bool> first;
    // The first run's lookup will wait until first is set.
    hold = first;
    ask(u"First question?"_qs);
    startManual();
    ASSERT_TRUE(waitUntil([&] { return snapshots == 1; }));
    // The cancel comes while the lookup is held; setting first afterwards delivers a late answer
    // that must not move the run on.
    coordinator->cancel(InsightOutcome::cancelled, u"Cancelled"_qs);
    first.set(true);
    processEventsFor(100ms);
    EXPECT_FALSE(coordinator->running());
    EXPECT_EQ(coordinator->status(), u"Cancelled"_qs);
    // The status that follows the lookup never appeared, so the cancelled run did not resume.
    EXPECT_FALSE(statuses.contains(u"Considering the latest conversation…"_qs));
    EXPECT_TRUE(service.requestsTo(u"insights"_qs).isEmpty());

    // Cancelled with the next run already under way.
    const OneShot<bool> second;
    hold = second;
    ask(u"Second question?"_qs);
    startManual();
    ASSERT_TRUE(waitUntil([&] { return snapshots == 2; }));
    // The second run is cancelled and a third started while the second's lookup is still held. The
    // third's lookup answers at once because the hold was already taken.
    coordinator->cancel(InsightOutcome::cancelled, u"Cancelled"_qs);
    ask(u"Third question?"_qs);
    startManual();
    ASSERT_TRUE(waitUntil([&] { return snapshots == 3; }));
    // Releasing the second lookup now must neither send a stream for it nor touch the third run.
    second.set(true);
    ASSERT_TRUE(waitIdle());
    processEventsFor(100ms);
    const auto streams = service.requestsTo(u"insights"_qs);
    // Only one stream went out, and it carries the third question.
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams.first().jsonBody().value(u"snapshot"_qs).toObject().value(u"question"_qs).toString(),
        u"Third question?"_qs);
    EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
    EXPECT_EQ(lastRun().usageComplete, true);
    EXPECT_EQ(coordinator->status(), u"Following the conversation"_qs);
}

TEST_F(InsightFixture, ANewQuestionMakesTheRunStaleAndAutoModeStartsTheNext)
{
    // In automatic mode, ask itself starts a run without startManual.
    settings.setInsightMode(InsightMode::automatic);
    int served = 0;
    service.onStream(u"insights"_qs, [&](const RecordedRequest &r) {
        ++served;
        // The first stream is slow at 400 ms, so its run is still open when the question changes;
        // later streams answer within 5 ms.
        return FakeInsightService::answer(r, {u"Draft"_qs}, shownResult, served == 1 ? 400ms : 5ms);
    });
    ask(u"Design a rate limiter"_qs, 1);
    ASSERT_TRUE(coordinator->running());
    const QUuid first = lastRun().id;
    ask(u"Design a rate limiter"_qs, 1); // the same revision again: no second automatic run
    ASSERT_TRUE(waitUntil([&] { return served == 1; }));

    ask(u"Now design a message queue"_qs, 0); // an older context revision: ignored
    EXPECT_EQ(lastRun().id, first);
    ask(u"Now design a message queue"_qs, 2);
    // A newer revision marks the open run stale with reason Question changed. It stays the first
    // of the two recorded runs.
    EXPECT_EQ(coordinator->recorder().runs().first().outcome, InsightOutcome::stale);
    EXPECT_EQ(coordinator->recorder().runs().first().reason, u"Question changed"_qs);
    ASSERT_EQ(coordinator->recorder().runs().size(), 2);
    EXPECT_TRUE(coordinator->running()); // the new question's run started in the same call
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
    EXPECT_EQ(coordinator->entries().size(), 1);
    EXPECT_EQ(coordinator->recorder().runs().first().outcome, InsightOutcome::stale); // unchanged by its late reply
}

TEST_F(InsightFixture, ARevisedQuestionGetsASecondAttemptThenGoesStale)
{
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "revised twice" : "revised once");
        int attempts = 0;
        // The handler rewords the question 30 ms into a 60 ms stream: on the first attempt only
        // when twice is false, on every attempt when it is true.
        service.onStream(u"insights"_qs, [&, twice](const RecordedRequest &r) {
            ++attempts;
            // The interviewer rewords the question while the answer streams.
            if (attempts == 1 || twice) {
                QTimer::singleShot(30ms, coordinator.get(), [&, attempts] {
                    // 10 + attempts gives each rewording a revision above the earlier ones (11,
                    // then 12), so the running attempt sees the context change.
                    coordinator->observe(moment(u"Reworded %1"_qs.arg(attempts), u"follow_up"_qs), settings, credential,
                        false, 10 + attempts);
                });
            }
            return FakeInsightService::answer(r, {u"Partial"_qs}, shownResult, 60ms);
        });
        // A new session id before each loop, so the runs and statuses of the first loop do not
        // carry into the second.
        coordinator->reset(owner, newUuid());
        statuses.clear();
        ask(u"Explain indexes"_qs);
        startManual();
        ASSERT_TRUE(waitIdle());
        // There are two attempts in both loops. The first rewording earns a second attempt, and a
        // second rewording ends the run as stale instead of starting a third.
        EXPECT_EQ(attempts, 2);
        EXPECT_TRUE(statuses.contains(u"Adapting to your answer…"_qs));
        const auto streams = service.requestsTo(u"insights"_qs);
        EXPECT_EQ(streams.last().jsonBody().value(u"snapshot"_qs).toObject().value(u"questionRevision"_qs).toInt(), 1);
        if (twice) {
            EXPECT_EQ(lastRun().outcome, InsightOutcome::stale);
            EXPECT_EQ(lastRun().reason, u"Context changed again"_qs);
            EXPECT_EQ(coordinator->status(), u"Context changed again"_qs);
        } else {
            EXPECT_EQ(lastRun().outcome, InsightOutcome::displayed);
            EXPECT_EQ(coordinator->entries().last().questionRevision, 1);
        }
    }
}

TEST_F(InsightFixture, TheWatchdogEndsAHungRunAndTheCheckpointKeepsTheElapsedTime)
{
    service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        QList<QByteArray> lines = FakeInsightService::answerLines(r, {u"Slow"_qs}, shownResult);
        return FakeHttpReply::stream(lines, 60s); // the first line, then silence
    });
    ask(u"Tell me about sharding"_qs);
    startManual();
    // Waits until the stream request has been made, so the clock moves while the run is streaming.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo(u"insights"_qs).isEmpty(); }));
    processEventsFor(50ms);
    // Moving the clock 3 s updates elapsedMs to 3000 through the checkpoint without ending the
    // run.
    clock->advance(3s);
    EXPECT_NEAR(lastRun().elapsedMs, 3000, 1);
    EXPECT_TRUE(coordinator->running());
    // 3 s plus 117 s reaches 120 s, the same 120000 ms the first test sees as remainingMs, and the
    // watchdog ends the run as timed_out.
    clock->advance(117s);
    EXPECT_FALSE(coordinator->running());
    EXPECT_EQ(lastRun().outcome, InsightOutcome::timed_out);
    EXPECT_EQ(lastRun().reason, u"Resource safety limit"_qs);
    EXPECT_EQ(lastRun().elapsedMs, 120000);
    EXPECT_EQ(coordinator->status(), u"Resource safety limit"_qs);
    // No wakeup stays scheduled on the clock once the run has ended.
    EXPECT_EQ(clock->pendingWakeups(), 0u);
}

TEST_F(InsightFixture, Admission)
{
    struct Case {
        const char *name;
        std::function<void()> prepare;
        const char *status; // empty: unchanged
    };
    // start with every optional argument empty; only manual and the Python request vary.
    const auto start = [&](bool manual, std::optional<PythonRequest> python = std::nullopt) {
        coordinator->start(settings, credential, manual, std::nullopt, std::nullopt, 0, python, std::nullopt, 0);
    };
    // Mode off is refused first, even without a question or credential.
    settings = Settings {}; // no stored mode reads as off
    credential = CloudCredential {};
    // Refusals come in order: mode, then question, then credential. Each one only sets the status
    // and records no run.
    coordinator->start(settings, std::nullopt, true, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(coordinator->status(), u"Choose a question and enable Insights first."_qs);
    settings.setInsightMode(InsightMode::onDemand);
    coordinator->start(settings, std::nullopt, true, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(coordinator->status(), u"Choose a question and enable Insights first."_qs);
    ask(u"What is Raft?"_qs);
    coordinator->start(settings, std::nullopt, true, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(coordinator->status(), u"Sign in to use Insights."_qs);
    credential.access_token = u"token-1"_qs;
    credential.user.id = owner;
    // A Python request whose code is only spaces is refused before any run is recorded.
    start(true, PythonRequest::make(u"   "_qs, {}));
    EXPECT_EQ(coordinator->status(), u"Enter Python code (up to 8,000 characters)."_qs);
    EXPECT_TRUE(coordinator->recorder().runs().isEmpty());

    // Admitted runs; a second start while running changes nothing.
    service.setRegistration(FakeHttpReply::json(500, QJsonObject {}));
    start(false);
    ASSERT_TRUE(coordinator->running());
    const QString statusBefore = coordinator->status();
    // A start while a run is going records no second run and leaves the status as it was.
    start(true);
    EXPECT_EQ(coordinator->recorder().runs().size(), 1);
    EXPECT_EQ(coordinator->status(), statusBefore);
    ASSERT_TRUE(waitIdle());
    start(false); // the same question revision automatically again: nothing
    EXPECT_FALSE(coordinator->running());
    start(true); // a manual one is admitted
    EXPECT_TRUE(coordinator->running());
    ASSERT_TRUE(waitIdle());

    // 200 runs per conversation.
    while (coordinator->recorder().runs().size() < 200) {
        start(true);
        coordinator->cancel(InsightOutcome::cancelled, u"Cancelled"_qs);
    }
    start(true);
    EXPECT_FALSE(coordinator->running());
    EXPECT_EQ(coordinator->status(), u"This session has reached its Insights limit."_qs);
    // reset with a new session id lifts the limit and restores the idle status.
    coordinator->reset(owner, newUuid());
    EXPECT_EQ(coordinator->status(), u"Ready when you need a deeper look."_qs);
    ask(u"What is Paxos?"_qs);
    start(true);
    EXPECT_TRUE(coordinator->running());
    coordinator->cancel(InsightOutcome::cancelled, u"Cancelled"_qs);
}

TEST_F(InsightFixture, UsageReportsAddUpAndIncompleteCostsAreDropped)
{
    struct Case {
        const char *name;
        QList<QJsonObject> usages;
        std::optional<double> cost;
        qint64 inputTokens;
        double synthesisMs; // phase times add up; a report without one adds 0
    };
    const auto priced = [](double cost, const QString &version, qint64 tokens) {
        return QJsonObject {{u"estimatedCostUSD"_qs, cost}, {u"pricingVersion"_qs, version}, {u"inputTokens"_qs, tokens},
            {u"phaseMs"_qs, 100}};
    };
    // Costs add up only when every report is priced under one pricingVersion, so 0.5 + 0.25 =
    // 0.75. A second version or a report without cost drops the total, but a cache hit without
    // cost keeps 0.5. An inputTokens of 1.5 adds nothing, leaving 100. Each priced report adds 100
    // ms of phase time.
    const Case cases[] = {
        {"one price list", {priced(0.5, u"p1"_qs, 100), priced(0.25, u"p1"_qs, 50)}, 0.75, 150, 200},
        {"a second price list", {priced(0.5, u"p1"_qs, 100), priced(0.25, u"p2"_qs, 50)}, std::nullopt, 150, 200},
        {"a report without cost", {priced(0.5, u"p1"_qs, 100), QJsonObject {{u"inputTokens"_qs, 1.5}}}, std::nullopt, 100,
            100},
        {"a cache hit without cost", {priced(0.5, u"p1"_qs, 100), QJsonObject {{u"cacheHit"_qs, true}}}, 0.5, 100, 100},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.onStream(u"insights"_qs, [&c](const RecordedRequest &r) {
            const QString op = FakeInsightService::operationOf(r);
            const auto rev = FakeInsightService::revisionOf(r);
            const QString a = uuidUpper(newUuid());
            QList<QByteArray> lines {FakeInsightService::line(FakeInsightService::event(op, a, 0, u"accepted"_qs, rev))};
            qint64 sequence = 1;
            for (const QJsonObject &usage : c.usages)
                lines.append(FakeInsightService::line(FakeInsightService::event(op, a, sequence++, u"usage"_qs, rev, usage)));
            lines.append(FakeInsightService::line(
                FakeInsightService::event(op, a, sequence, u"completed"_qs, rev, {{u"body"_qs, u"Done"_qs}})));
            return FakeHttpReply::stream(lines, 2ms);
        });
        ask(u"Cost question %1?"_qs.arg(++n));
        startManual();
        ASSERT_TRUE(waitIdle());
        const InsightRun &run = lastRun();
        EXPECT_EQ(run.outcome, InsightOutcome::displayed);
        EXPECT_EQ(run.estimatedCostUSD, c.cost);
        EXPECT_EQ(run.inputTokens, c.inputTokens);
        EXPECT_EQ(run.usageComplete, false); // two reports for one stream
        EXPECT_EQ(run.synthesisMs, c.synthesisMs);
    }
}

// Costs and phase times that add up past the range of a double: the cost is refused like a
// missing one, the time stops at the largest double, and the finished run still reaches its
// file.
TEST_F(InsightFixture, SumsPastTheRangeOfADoubleKeepTheRunSavable)
{
    // Two reports each carrying the largest double make both sums overflow.
    const double largest = std::numeric_limits<double>::max();
    service.onStream(u"insights"_qs, [largest](const RecordedRequest &r) {
        const QString op = FakeInsightService::operationOf(r);
        const auto rev = FakeInsightService::revisionOf(r);
        const QString a = uuidUpper(newUuid());
        const QJsonObject usage {
            {u"estimatedCostUSD"_qs, largest}, {u"pricingVersion"_qs, u"p1"_qs}, {u"phaseMs"_qs, largest}};
        return FakeHttpReply::stream(
            {FakeInsightService::line(FakeInsightService::event(op, a, 0, u"accepted"_qs, rev)),
                FakeInsightService::line(FakeInsightService::event(op, a, 1, u"usage"_qs, rev, usage)),
                FakeInsightService::line(FakeInsightService::event(op, a, 2, u"usage"_qs, rev, usage)),
                FakeInsightService::line(
                    FakeInsightService::event(op, a, 3, u"completed"_qs, rev, {{u"body"_qs, u"Done"_qs}}))},
            2ms);
    });
    ask(u"How much did this cost?"_qs);
    startManual();
    ASSERT_TRUE(waitIdle());
    const InsightRun &run = lastRun();
    EXPECT_EQ(run.outcome, InsightOutcome::displayed);
    // The overflowed cost is dropped as if it were missing.
    EXPECT_FALSE(run.estimatedCostUSD.has_value());
    // The phase time stops at the largest double instead of going to infinity, which JSON cannot
    // hold.
    EXPECT_EQ(run.synthesisMs, largest);

    // The journal writes in the background; waitUntilIdle lets the file be read afterwards.
    coordinator->journal().waitUntilIdle();
    // The session's file sits in the owner's folder, named by the upper-case session id.
    QFile file(InsightJournal::folder(dataRoot, owner) + u'/' + uuidUpper(session) + u".json"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto saved = SessionAnalysis::fromJson(parseJson(file.readAll()).value());
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->runs.size(), 1);
    // The run read back equals the one in memory, so the stopped sum survives the save.
    EXPECT_EQ(saved->runs.first(), run);
}

TEST_F(InsightFixture, RunsAreSavedOnlyWhenAskedTo)
{
    service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        // A 60 s gap between lines keeps the run going while the file is checked.
        return FakeHttpReply::stream(FakeInsightService::answerLines(r, {u"x"_qs}, {}), 60s);
    });
    const QString file = InsightJournal::folder(dataRoot, owner) + u'/' + uuidUpper(session) + u".json"_qs;
    ask(u"Saved?"_qs);
    startManual();
    coordinator->journal().waitUntilIdle();
    ASSERT_TRUE(QFileInfo::exists(file)); // saved at the start of the run
    coordinator->cancel(InsightOutcome::cancelled, u"Cancelled"_qs);

    const QString otherRoot = dataRoot + u"/unsaved"_qs;
    // A second coordinator with false as its second option and its own data root; the check at the
    // end shows that it writes nothing there.
    InsightCoordinator unsaved({nullptr, false, server.baseUrl(), otherRoot, clock, clock->wallClock()});
    unsaved.reset(owner, session);
    // With true here, observe starts a run at once, as the next line checks.
    unsaved.observe(moment(u"Not saved?"_qs), settings, credential, true, 0);
    ASSERT_TRUE(unsaved.running());
    clock->advance(2s);
    unsaved.cancel(InsightOutcome::cancelled, u"Cancelled"_qs);
    unsaved.journal().waitUntilIdle();
    // Not even the data root folder was created.
    EXPECT_FALSE(QFileInfo::exists(otherRoot));
}

} // namespace insight_coordinator_test
