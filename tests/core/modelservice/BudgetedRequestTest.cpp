/*
 * Tests the budgeted request path of the client against a fake HTTP server that serves both token
 * counts and responses on one path, with a manual clock standing in for time. Each test builds a
 * ContextEnvelope from sections sized in estimated tokens, runs `request` through the fixture's
 * `call`, and then checks three things: the recorded requests, split by their countOnly flag, and
 * the events and usages the client reported through its callbacks. Because `SetUp` creates the
 * client and wires those callbacks, every helper depends on it having run first.
 */
#include "core/async/ManualClock.h"
#include "core/async/PromptWorkers.h"
#include "core/context/ContextEnvelope.h"
#include "core/modelservice/BudgetedResponsesClient.h"
#include "core/modelservice/ContextTokens.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"
#include "support/HeldThreadPool.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;
using test::FakeHttpReply;
using test::FakeHttpServer;
using test::RecordedRequest;

namespace budgeted_request_test {

// Both counts and responses are posted here. Handlers and queued replies are keyed on this path,
// so one handler has to tell the two kinds apart itself.
const QString quickPath = QStringLiteral("/api/conversation/quick");

// The decoded answer type that `request<Answer>` produces from the reply's final text.
struct Answer {
    QString answer;
    static JsonResult<Answer> fromJson(const QJsonValue &value)
    {
        // The reader collects errors, and `finish` hands back either the built value or the first
        // error it met, such as a missing "answer" member.
        JsonReader r(value);
        Answer a {r.string("answer")};
        return r.finish(std::move(a));
    }
};

using Outcome = std::expected<BudgetedResult<Answer>, ModelRequestError>;

// Wraps output content in a completed assistant message item, which is the item shape `reply` puts
// into "output".
QJsonObject message(const QJsonArray &content)
{
    return QJsonObject {{"type", "message"}, {"role", "assistant"}, {"status", "completed"}, {"content", content}};
}

// Builds a response body. inputTokens becomes the reported input usage, while output (40) and
// cached (7) are fixed values that the first test checks. The default content decodes to an Answer
// of "yes", and status lets a test send "incomplete".
QJsonObject reply(qint64 inputTokens, const QString &status = "completed",
    const QJsonArray &content = {QJsonObject {{"type", "output_text"}, {"text", R"({"answer":"yes"})"}}})
{
    return QJsonObject {
        {"status", status},
        {"output", QJsonArray {message(content)}},
        {"usage",
            QJsonObject {{"input_tokens", inputTokens}, {"output_tokens", 40},
                {"input_tokens_details", QJsonObject {{"cached_tokens", 7}}}}},
    };
}

// A section of exactly `tokens` estimated tokens (its text), ASCII.
ContextSection block(const QString &id, qint64 tokens, qint64 priority, bool isProtected = false,
    std::optional<QString> knowledgeID = std::nullopt)
{
    // The text is the id padded with dots to 3 × tokens characters, so the id counts toward the
    // length. For example, block("brief", 100, …) yields "brief" plus 295 dots, 300 characters in
    // all.
    return ContextSection {
        id, id + QString(3 * tokens - id.size(), u'.'), priority, isProtected, std::move(knowledgeID)};
}

// A body without countOnly reads as false through toBool, so it is treated as a response.
bool isCount(const RecordedRequest &request)
{
    return request.jsonBody().value("countOnly").toBool();
}

class BudgetedRequestTest : public ::testing::Test
{
protected:
    // One ManualClock serves as the clock, the deadline clock and the wall-clock source. Advancing
    // it therefore moves retry blocks and count deadlines together.
    void SetUp() override
    {
        client = std::make_unique<BudgetedResponsesClient>(BudgetedResponsesClient::Options {
            .baseUrl = server.baseUrl(),
            .clock = clock,
            .wallClock = clock->wallClock(),
            .resourceTimeout = 120s,
            .deadlineClock = clock,
        });
        // Events and usages are appended in the order the client reports them, and the tests
        // compare those whole lists.
        client->onEvent = [this](const QString &text) { events.append(text); };
        client->onUsage = [this](const ModelUsage &usage) { usages.append(usage); };
    }

    // Only envelope and workload vary here. Tests change model, effort, maxTokens or image on the
    // returned value afterwards.
    BudgetedRequest request(ContextEnvelope envelope, ContextWorkload workload = ContextWorkload::interpret)
    {
        return BudgetedRequest {
            .accessToken = "tok",
            .model = "gpt-6-luna",
            .instructions = "Answer briefly.",
            .envelope = std::move(envelope),
            .workload = workload,
            .name = "answer",
            .schema = QJsonObject {{"type", "object"}},
            .maxTokens = 2000,
            .effort = std::nullopt,
            .traceGroupID = std::nullopt,
            .image = std::nullopt,
        };
    }

    // Runs the task with a 10-second limit. If it does not end, the test records a failure and
    // gets a Cancelled error, so the remaining checks still run.
    Outcome call(BudgetedRequest parameters, CancelToken cancel = {}, std::function<bool()> isCurrent = {})
    {
        auto result = test::runTask(
            client->request<Answer>(std::move(parameters), std::move(cancel), std::move(isCurrent)), 10s);
        EXPECT_TRUE(result) << "the request did not end";
        return result.value_or(Outcome(std::unexpect, Cancelled {}));
    }

    // Counts answer `countReply`, responses a completed reply.
    void answerCountsWith(std::function<QJsonObject(const RecordedRequest &)> countReply)
    {
        // Every POST on the path is answered. Counts get whatever `countReply` builds for that
        // request, and responses always get reply(100).
        server.setHandler("POST", quickPath, [countReply](const RecordedRequest &request) {
            if (isCount(request))
                return FakeHttpReply::json(200, countReply(request));
            return FakeHttpReply::json(200, reply(100));
        });
    }

    // Keeps the recorded requests of one kind in the order they were sent, so index 0 is the first
    // count or the first response.
    QList<RecordedRequest> sent(bool counts) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : server.requests()) {
            if (isCount(r) == counts)
                out.append(r);
        }
        return out;
    }

    // Success maps to an empty string, so a case that expects no failure can compare against an
    // empty expected text.
    static QString failure(const Outcome &outcome) { return outcome ? QString() : outcome.error().description(); }

    FakeHttpServer server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<BudgetedResponsesClient> client;
    QStringList events;
    QList<ModelUsage> usages;
};

// The text of the too-large failure, compared against outcomes that must end because the context
// cannot fit.
const QString tooLargeText = ContextFailure::tooLarge().description();

// The two sections total 150 estimated tokens, which is small enough that no count is made before
// the response is sent.
TEST_F(BudgetedRequestTest, ASmallRequestIsSentAtOnce)
{
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, reply(120)));
    const ContextEnvelope envelope({block("brief", 100, 1000, true), block("k", 50, 600, false, "K1")});
    const Outcome outcome = call(request(envelope));
    ASSERT_TRUE(outcome) << failure(outcome).toStdString();
    EXPECT_EQ(outcome->value.answer, "yes");
    // K1 is reported because its section was part of the sent selection.
    EXPECT_EQ(outcome->knowledgeIDs, QSet<QString> {"K1"});
    EXPECT_TRUE(events.isEmpty());

    // Exactly one request reaches the server, and it is the response rather than a count.
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject body = server.requests()[0].jsonBody();
    EXPECT_EQ(body.value("workload"), QJsonValue("interpret"));
    EXPECT_EQ(body.value("countOnly"), QJsonValue(false));
    // The whole payload: a member added, dropped or renamed shows.
    EXPECT_EQ(body.value("payload").toObject(),
        (QJsonObject {
            {"model", "gpt-6-luna"},
            {"instructions", "Answer briefly."},
            {"input", envelope.render(std::nullopt).text},
            {"text",
                QJsonObject {{"format",
                    QJsonObject {{"type", "json_schema"}, {"name", "answer"}, {"strict", true},
                        {"schema", QJsonObject {{"type", "object"}}}}}}},
            {"reasoning", QJsonObject {{"effort", "none"}}},
            {"store", false},
            {"max_output_tokens", 2000},
        }));

    // Usage mirrors the reply: 120 input, 40 output and 7 cached. Nothing was counted, and the
    // estimate covers more than the 150 tokens of the two sections.
    ASSERT_EQ(usages.size(), 1);
    EXPECT_EQ(usages[0].workload, ContextWorkload::interpret);
    EXPECT_FALSE(usages[0].counted);
    EXPECT_EQ(usages[0].input, 120);
    EXPECT_EQ(usages[0].output, 40);
    EXPECT_EQ(usages[0].cached, 7);
    EXPECT_GT(usages[0].estimated, 150);
}

TEST_F(BudgetedRequestTest, ALargeFirstSelectionIsCountedAndSentWhenItFits)
{
    // 30000 tokens in all: the first selection is cut to 16000, whose byte allowance
    // passes the hard limit of 32000, so it is counted.
    const ContextEnvelope envelope(
        {block("brief", 1000, 1000, true), block("a", 12000, 500, false, "A"), block("b", 17000, 400, false, "B")});
    // Every count reports 15000 tokens, which the client accepts, so the selection is then sent.
    answerCountsWith([](const RecordedRequest &) { return QJsonObject {{"input_tokens", 15000}}; });
    const Outcome outcome = call(request(envelope));
    ASSERT_TRUE(outcome) << failure(outcome).toStdString();
    EXPECT_EQ(events, QStringList {"interpret: checking exact input tokens"});
    // Only A is included: brief (1000) plus a (12000) fits within 16000, while adding b (17000)
    // would not.
    EXPECT_EQ(outcome->knowledgeIDs, QSet<QString> {"A"});
    ASSERT_EQ(sent(false).size(), 1);
    // The response input is exactly the envelope rendered at the 16000-token target.
    EXPECT_EQ(sent(false)[0].jsonBody()["payload"].toObject()["input"], QJsonValue(envelope.render(16000).text));
    // The count carries the payload without the response members.
    ASSERT_EQ(sent(true).size(), 1);
    const QJsonObject counted = sent(true)[0].jsonBody()["payload"].toObject();
    EXPECT_FALSE(counted.contains("store"));
    EXPECT_FALSE(counted.contains("max_output_tokens"));
    ASSERT_EQ(usages.size(), 1);
    // The usage carries the exact count that came back, not a flag.
    EXPECT_EQ(usages[0].counted, 15000);

    // The same payload again is not counted twice.
    ASSERT_TRUE(call(request(envelope)));
    // The second call sends a response but makes no new count.
    EXPECT_EQ(sent(true).size(), 1);
}

TEST_F(BudgetedRequestTest, RefusedSelectionsAreCutFurtherAndRepeatsSkipped)
{
    // Selections: 16000 → brief, big, small; 8000 and 4000 → brief, small (the same
    // payload: the third is skipped); 0 → brief alone.
    const ContextEnvelope envelope({block("brief", 1000, 1000, true), block("big", 12000, 500),
        block("small", 1000, 400), block("rest", 20000, 100)});
    // Every count reports 40000, which refuses each selection in turn.
    answerCountsWith([](const RecordedRequest &) { return QJsonObject {{"input_tokens", 40000}}; });
    const Outcome outcome = call(request(envelope));
    EXPECT_EQ(failure(outcome), tooLargeText);
    // There are four targets but only three counts, because the repeated payload is not counted
    // again. No response is sent, and the request ends too large.
    EXPECT_EQ(events,
        (QStringList {"interpret: checking exact input tokens", "interpret: organizing context (selection 1)",
            "interpret: checking exact input tokens", "interpret: organizing context (selection 2)",
            "interpret: checking exact input tokens", "interpret: organizing context (selection 4)"}));
    EXPECT_EQ(sent(true).size(), 3);
    EXPECT_TRUE(sent(false).isEmpty());
    // Nothing was sent as a response, so no usage is reported.
    EXPECT_TRUE(usages.isEmpty());
}

TEST_F(BudgetedRequestTest, AfterARefusalSmallSelectionsAreCountedWithAFallback)
{
    // 30500 tokens in all. The first cut is refused, so the client moves to the next, smaller
    // target.
    const ContextEnvelope envelope(
        {block("brief", 500, 1000, true), block("big", 20000, 500), block("rest", 10000, 100)});
    int counts = 0;
    answerCountsWith([&counts](const RecordedRequest &) {
        // The first count refuses; the next is unusable, so the allowance stands in.
        return ++counts == 1 ? QJsonObject {{"input_tokens", 50000}} : QJsonObject {{"input_tokens", 0}};
    });
    const Outcome outcome = call(request(envelope));
    ASSERT_TRUE(outcome) << failure(outcome).toStdString();
    EXPECT_EQ(events,
        (QStringList {"interpret: checking exact input tokens", "interpret: organizing context (selection 1)",
            "interpret: checking exact input tokens",
            "interpret: token count unavailable; using conservative byte allowance"}));
    // The sent input is the rendering at 8000, the target that follows the refused 16000.
    EXPECT_EQ(sent(false)[0].jsonBody()["payload"].toObject()["input"], QJsonValue(envelope.render(8000).text));
    // The fallback answered in place of a count, so the usage records no counted value.
    EXPECT_FALSE(usages.value(0).counted);
}

TEST_F(BudgetedRequestTest, ASlowCountFallsBackAfterItsDeadline)
{
    // The first selection is refused by a quick count; the count of the second takes
    // longer than its deadline, so its byte allowance stands in, and it fits.
    const ContextEnvelope envelope(
        {block("brief", 500, 1000, true), block("big", 20000, 500), block("rest", 10000, 100)});
    int counts = 0;
    // Counts are numbered so that only the second is delayed, while responses are always answered
    // at once.
    server.setHandler("POST", quickPath, [this, &counts](const RecordedRequest &request) {
        if (!isCount(request))
            return FakeHttpReply::json(200, reply(100));
        if (++counts == 1)
            return FakeHttpReply::json(200, QJsonObject {{"input_tokens", 50000}});
        // Eight seconds pass on the deadline clock while this count is outstanding.
        QTimer::singleShot(0, &server, [this] { clock->advanceSeconds(8); });
        // The three-second real delay keeps the count outstanding while the queued single shot
        // moves the manual clock. Without it, the reply could arrive before the deadline clock had
        // moved.
        return FakeHttpReply::json(200, QJsonObject {{"input_tokens", 100}}).after(3s);
    });
    const Outcome outcome = call(request(envelope));
    ASSERT_TRUE(outcome) << failure(outcome).toStdString();
    EXPECT_EQ(events,
        (QStringList {"interpret: checking exact input tokens", "interpret: organizing context (selection 1)",
            "interpret: checking exact input tokens",
            "interpret: token count unavailable; using conservative byte allowance"}));
    EXPECT_FALSE(usages.value(0).counted);
}

TEST_F(BudgetedRequestTest, ARateLimitedCountEndsTheRequestAndBlocksLaterOnes)
{
    // 14500 tokens fit the first target, yet that selection is counted, and the count itself gets
    // the 429 reply.
    const ContextEnvelope envelope({block("brief", 500, 1000, true), block("big", 14000, 500)});
    server.enqueue("POST", quickPath, FakeHttpReply::json(429, QJsonObject {}).withHeader("Retry-After", "30"));
    Outcome outcome = call(request(envelope));
    ASSERT_FALSE(outcome);
    // The rate-limit reply ends the whole request at once. No smaller selection is tried.
    EXPECT_TRUE(outcome.error().is<ModelServiceFailure>());
    EXPECT_EQ(events, QStringList {"interpret: checking exact input tokens"});

    // Even a tiny request that would need no count fails without sending, and it carries the 30
    // seconds from Retry-After.
    outcome = call(request(ContextEnvelope({block("brief", 10, 1000, true)})));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().as<ModelServiceFailure>()->retryAfter, 30);
    EXPECT_EQ(server.requests().size(), 1);
    // Once 30 seconds pass on the manual clock the block lifts, and the next request goes through.
    clock->advanceSeconds(30);
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, reply(10)));
    EXPECT_TRUE(call(request(ContextEnvelope({block("brief", 10, 1000, true)}))));
}

TEST_F(BudgetedRequestTest, GenerateStartsAtItsCompactedTarget)
{
    // 130000 tokens, above the soft limit of generate: the first target is 80000, which
    // keeps brief and a. Their allowance stays within the hard limit of 240000, so the
    // selection is sent without a count.
    const ContextEnvelope envelope(
        {block("brief", 1000, 1000, true), block("a", 70000, 500, false, "A"), block("b", 59000, 400, false, "B")});
    // The reply's 75000 input tokens stay below the target, so the request succeeds in one step.
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, reply(75000)));
    const Outcome outcome = call(request(envelope, ContextWorkload::generate));
    ASSERT_TRUE(outcome) << failure(outcome).toStdString();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(outcome->knowledgeIDs, QSet<QString> {"A"});
    // The input is the rendering at 80000 and the envelope is labelled "generate", which shows the
    // workload chooses the limits.
    EXPECT_EQ(sent(false)[0].jsonBody()["payload"].toObject()["input"], QJsonValue(envelope.render(80000).text));
    EXPECT_EQ(sent(false)[0].jsonBody()["workload"], QJsonValue("generate"));
}

TEST_F(BudgetedRequestTest, CalibrationGrowsFromImageFreeReplies)
{
    const ContextEnvelope envelope({block("brief", 300, 1000, true)});
    // Queues one response whose reported input tokens set what the calibration sees for the next
    // call.
    auto respondWith
        = [this](qint64 input) { server.enqueue("POST", quickPath, FakeHttpReply::json(200, reply(input))); };

    // A reported input of 1 is below any estimate, so the factor stays at 1, and the estimate
    // recorded here is the uncalibrated baseline.
    respondWith(1);
    ASSERT_TRUE(call(request(envelope)));
    const qint64 local = usages.last().estimated; // with factor 1

    // A reply of 1.5 × local raises the factor to 1.5 × 1.1 = 1.65, the ratio plus a ten percent
    // margin.
    respondWith(local * 3 / 2);
    ASSERT_TRUE(call(request(envelope)));
    const double factor = double(local * 3 / 2) / double(local) * 1.1;
    respondWith(local * 6 / 5); // 1.32 with the margin: lower, so kept
    ASSERT_TRUE(call(request(envelope)));
    // For example, with local = 1000 the factor is 1.65 and the estimate 1650. A reply of 1200
    // would give 1.32, which is lower, so 1650 stays.
    EXPECT_EQ(usages.last().estimated, qint64(factor * double(local)));
    // A very low reply does not shrink the factor either: calibration only grows within a session.
    respondWith(1);
    ASSERT_TRUE(call(request(envelope)));
    EXPECT_EQ(usages.last().estimated, qint64(factor * double(local)));

    // A request with an image reports usage but leaves the calibration alone.
    BudgetedRequest withImage = request(envelope);
    // The 1000 bytes only need to make an image present. Its reply of 10 × local would otherwise
    // raise the factor sharply.
    withImage.image = ScreenImage(QByteArray(1000, 'j'), 100, 80, "code");
    respondWith(local * 10);
    ASSERT_TRUE(call(withImage));
    // Five usages: the four image-free calls plus this one, so the image call still reports usage.
    EXPECT_EQ(usages.size(), 5);
    respondWith(1);
    ASSERT_TRUE(call(request(envelope)));
    EXPECT_EQ(usages.last().estimated, qint64(factor * double(local)));

    // clearSession() forgets it.
    client->clearSession();
    respondWith(1);
    ASSERT_TRUE(call(request(envelope)));
    // After clearing, the estimate is back to the factor-1 baseline recorded by the first call.
    EXPECT_EQ(usages.last().estimated, local);
}

TEST_F(BudgetedRequestTest, ImagesEnterTheInputButNotTheEstimate)
{
    const ContextEnvelope envelope({block("brief", 300, 1000, true)});
    BudgetedRequest parameters = request(envelope);
    // A 400000-byte image at 1536 × 1000, which the client accepts and sends.
    parameters.image = ScreenImage(QByteArray(400000, 'j'), 1536, 1000, "code");
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, reply(9000)));
    ASSERT_TRUE(call(parameters));
    const QJsonValue input = server.requests()[0].jsonBody()["payload"].toObject()["input"];
    // With an image, the input becomes the array that ScreenImage::input builds around the
    // rendered text, rather than plain text.
    EXPECT_EQ(input, ScreenImage::input(envelope.render(std::nullopt).text, parameters.image, false));
    EXPECT_TRUE(input.isArray());
    // The image's 400000 bytes would have made an allowance far above 32000; the reserve
    // of 8000 stands in for them.
    EXPECT_TRUE(events.isEmpty());
    ASSERT_EQ(usages.size(), 1);
    // The estimate is the 8000 reserve plus the roughly 300 tokens of the brief section.
    EXPECT_GT(usages[0].estimated, 8000);
    EXPECT_LT(usages[0].estimated, 8000 + 1000);

    // One pixel wider than the accepted image. The client refuses it as too large before anything
    // is sent.
    parameters.image = ScreenImage(QByteArray(10, 'j'), 1537, 10, "code");
    EXPECT_EQ(failure(call(parameters)), tooLargeText);
    EXPECT_EQ(server.requests().size(), 1) << "an invalid image sends nothing";
}

TEST_F(BudgetedRequestTest, EffortsAndContextWindows)
{
    const ContextEnvelope envelope({block("brief", 100, 1000, true)});
    // One row per model and effort setting, giving the effort that must be sent, or the failure
    // text when nothing may be sent.
    struct Case {
        const char *model;
        std::optional<QString> effort;
        qint64 maxTokens;
        QString sentEffort; // empty: refused
        QString failure;
    };
    const QString unsupported = "This model does not support the selected reasoning effort.";
    // Without an explicit effort, the default depends on the model. An explicit effort is refused
    // where the model does not allow it and passed through for a model outside the catalogue. The
    // last two rows show the same maxTokens failing or passing depending on the model's context
    // window.
    const QList<Case> cases {
        {"gpt-6-luna", std::nullopt, 2000, "none", {}},
        {"gpt-6.1-sol", std::nullopt, 2000, "low", {}},
        {"gpt-6.1-sol", QStringLiteral("none"), 2000, {}, unsupported},
        {"other-model", QStringLiteral("weird"), 2000, "weird", {}},
        // 128000-token window for a model outside the catalogue.
        {"other-model", std::nullopt, 125000, {}, tooLargeText},
        {"gpt-6-luna", std::nullopt, 125000, "none", {}},
    };
    for (const Case &c : cases) {
        // A reply is queued only for cases that must send. Refused cases are checked by the
        // request count staying the same.
        if (!c.sentEffort.isEmpty())
            server.enqueue("POST", quickPath, FakeHttpReply::json(200, reply(10)));
        BudgetedRequest parameters = request(envelope);
        parameters.model = c.model;
        parameters.effort = c.effort;
        parameters.maxTokens = c.maxTokens;
        // The number of requests before this case, used to prove a refused case sent nothing.
        const qsizetype before = server.requests().size();
        const Outcome outcome = call(parameters);
        EXPECT_EQ(failure(outcome), c.failure) << c.model;
        if (c.sentEffort.isEmpty()) {
            EXPECT_EQ(server.requests().size(), before) << c.model;
        } else {
            EXPECT_EQ(server.requests().last().jsonBody()["payload"].toObject()["reasoning"].toObject()["effort"],
                QJsonValue(c.sentEffort))
                << c.model;
        }
    }
}

TEST_F(BudgetedRequestTest, RepliesMustBeCompletedAndDecodable)
{
    const ContextEnvelope envelope({block("brief", 100, 1000, true)});
    // An incomplete status fails the request, and no usage is reported for it.
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, reply(10, "incomplete")));
    EXPECT_EQ(failure(call(request(envelope))), "The model response was incomplete. No prompt was appended.");
    EXPECT_TRUE(usages.isEmpty());

    // An output item that is not an object also counts as incomplete, even though the status says
    // completed.
    server.enqueue(
        "POST", quickPath, FakeHttpReply::json(200, QJsonObject {{"status", "completed"}, {"output", QJsonArray {1}}}));
    EXPECT_EQ(failure(call(request(envelope))), "The model response was incomplete. No prompt was appended.");

    // Refusal content leaves no final text, so decoding fails even though the reply completed.
    server.enqueue("POST", quickPath,
        FakeHttpReply::json(200, reply(10, "completed", {QJsonObject {{"type", "refusal"}, {"text", "no"}}})));
    EXPECT_EQ(
        failure(call(request(envelope))), "The model returned no unambiguous final answer. No prompt was appended.");
    EXPECT_EQ(usages.size(), 1) << "usage is reported before the answer is decoded";
}

TEST_F(BudgetedRequestTest, CancelledOrBlockedRequestsSendNothing)
{
    const ContextEnvelope envelope({block("brief", 100, 1000, true)});
    // The token is cancelled before the call, so the client must give up before building or
    // sending anything.
    CancelToken cancelled;
    cancelled.cancel();
    const Outcome outcome = call(request(envelope), cancelled);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().is<Cancelled>());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BudgetedRequestTest, ARequestThatStopsBeingCurrentSendsNothingMore)
{
    bool current = true;
    // The request re-checks this function, and tests flip `current` at chosen moments to make the
    // request stale.
    const std::function<bool()> isCurrent = [&current] { return current; };

    // While its body is made on a worker: nothing is sent.
    {
        // Holding the worker pool keeps the body from being built until release, which gives the
        // test a window to mark the request stale first.
        test::HeldThreadPool held(PromptWorkers::pool());
        ASSERT_TRUE(held.holding());
        auto requesting
            = client->request<Answer>(request(ContextEnvelope({block("brief", 100, 1000, true)})), {}, isCurrent);
        // Marked stale while the body is still pending, so once the body is ready the client must
        // stop with Cancelled.
        current = false;
        held.release();
        const auto outcome = test::runTask(std::move(requesting), 10s);
        ASSERT_TRUE(outcome) << "the request did not end";
        ASSERT_FALSE(*outcome);
        EXPECT_TRUE(outcome->error().is<Cancelled>());
        EXPECT_TRUE(server.requests().isEmpty());
    }

    // While its exact count is awaited: the count went, the response does not.
    current = true;
    // The count handler itself marks the request stale, so by the time the count returns the
    // client must not send the response.
    answerCountsWith([&current](const RecordedRequest &) {
        current = false;
        return QJsonObject {{"input_tokens", 15000}};
    });
    // The same envelope as the large-selection test, which is known to need a count.
    const ContextEnvelope large(
        {block("brief", 1000, 1000, true), block("a", 12000, 500, false, "A"), block("b", 17000, 400, false, "B")});
    const Outcome outcome = call(request(large), {}, isCurrent);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().is<Cancelled>());
    EXPECT_EQ(sent(true).size(), 1);
    EXPECT_TRUE(sent(false).isEmpty());
}

} // namespace budgeted_request_test
