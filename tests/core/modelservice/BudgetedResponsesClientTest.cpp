/*
 * Tests the low-level `send` of BudgetedResponsesClient against a fake HTTP server, covering the
 * JSON envelope it posts and the trace events it emits. The trace checks cover the masked access
 * token and omitted image bytes. It also tests how HTTP statuses map to error texts, how bad
 * replies and transport failures surface, and how cancellation ends a call. A manual clock drives
 * the rate-limit block set from Retry-After, which then fails every later call at once until it
 * expires. `start` only creates the task, so concurrency tests can run two at once, while `call`
 * also runs it to the end. The static helpers `rateLimitDelay` and `traceBody` are tested
 * directly, without a server.
 */
#include "core/async/ManualClock.h"
#include "core/foundation/Uuid.h"
#include "core/modelservice/BudgetedResponsesClient.h"
#include "core/modelservice/ResponseOutput.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;
using test::FakeHttpReply;
using test::FakeHttpServer;

namespace budgeted_responses_client_test {

// Both responses and counts go to this one path. The path argument of `send` changes only the
// countOnly flag in the envelope.
const QString quickPath = QStringLiteral("/api/conversation/quick");
// The token contains a slash, so the masking tests check that the exact string is replaced
// wherever it appears.
const QString token = QStringLiteral("tok-123/abc");
using Outcome = std::expected<QJsonObject, ModelRequestError>;

// A completed reply with one assistant message in the final_answer phase that carries the given
// text.
QJsonObject completedReply(const QString &text)
{
    return QJsonObject{
        {"status", "completed"},
        {"output", QJsonArray{QJsonObject{{"type", "message"},
                                          {"role", "assistant"},
                                          {"phase", "final_answer"},
                                          {"content", QJsonArray{QJsonObject{{"type", "output_text"}, {"text", text}}}}}}},
    };
}

class BudgetedResponsesClientTest : public ::testing::Test
{
protected:
    // The same manual clock provides both the monotonic clock and the wall clock, so Retry-After
    // dates and blocks follow it.
    BudgetedResponsesClient::Options options()
    {
        return {.baseUrl = server.baseUrl(), .clock = clock, .wallClock = clock->wallClock(), .resourceTimeout = 120s};
    }

    void SetUp() override
    {
        client = std::make_unique<BudgetedResponsesClient>(options());
        client->onTrace = [this](const ModelTraceEvent &event) { traces.append(event); };
    }

    // Returns the task without running it. An empty path means a response and "/input_tokens"
    // means a count, and every call uses the interpret workload and the fixture's trace group.
    QCoro::Task<Outcome> start(const QString &path = {}, QByteArray payload = R"({"input":"q"})",
                               CancelToken cancel = {})
    {
        return client->send(token, path, std::move(payload), 35, ContextWorkload::interpret, group, std::move(cancel));
    }

    // Runs the call for up to 10 seconds. A call that never ends records a failure and yields
    // Cancelled so the test can go on.
    Outcome call(const QString &path = {}, QByteArray payload = R"({"input":"q"})", CancelToken cancel = {})
    {
        auto result = test::runTask(start(path, std::move(payload), std::move(cancel)), 10s);
        EXPECT_TRUE(result) << "the call did not end";
        return result.value_or(Outcome(std::unexpect, Cancelled{}));
    }

    static QString failureText(const Outcome &outcome)
    {
        return outcome ? QString() : outcome.error().description();
    }

    FakeHttpServer server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<BudgetedResponsesClient> client;
    QList<ModelTraceEvent> traces;
    QUuid group = newUuid();
};

TEST_F(BudgetedResponsesClientTest, PostsTheEnvelopeForResponsesAndCounts)
{
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, completedReply(QStringLiteral("{}"))));
    // The second queued reply answers the count that follows the response.
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, QJsonObject{{"input_tokens", 1234}}));

    const auto response = call({}, R"({"model":"m","input":"hello"})");
    ASSERT_TRUE(response) << failureText(response).toStdString();
    EXPECT_EQ(response->value("status"), QJsonValue("completed"));
    const auto count = call(QStringLiteral("/input_tokens"), R"({"model":"m","input":"hello"})");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->value("input_tokens").toInteger(), 1234);

    // The response and the count arrive in order, and both are posted to the same path.
    ASSERT_EQ(server.requests().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto &request = server.requests().at(i);
        EXPECT_EQ(request.method, QByteArray("POST"));
        EXPECT_EQ(request.path, quickPath);
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-123/abc"));
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject envelope = request.jsonBody();
        // The envelope has exactly three members: workload, countOnly and payload.
        EXPECT_EQ(envelope.size(), 3);
        EXPECT_EQ(envelope.value("workload"), QJsonValue("interpret"));
        EXPECT_EQ(envelope.value("countOnly"), QJsonValue(i == 1));
        // The payload bytes are parsed and embedded as a JSON object, not as a string.
        EXPECT_EQ(envelope.value("payload"), QJsonValue(QJsonObject{{"model", "m"}, {"input", "hello"}}));
    }
}

TEST_F(BudgetedResponsesClientTest, TracesEveryCallWithTheTokenMasked)
{
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, QJsonObject{{"echo", token}}));
    // The text repeats the access token, and the image part holds data-URL bytes, so both kinds of
    // masking can be checked in the traced body.
    const QByteArray payload = R"({"input":[{"role":"user","content":[{"type":"input_text","text":"see tok-123/abc"},)"
                               R"({"type":"input_image","image_url":"data:image/jpeg;base64,AAAA","detail":"high"}]}]})";
    clock->advance(0ns);
    ASSERT_TRUE(call({}, payload));

    // One request event and one response event, sharing an id that pairs them.
    ASSERT_EQ(traces.size(), 2);
    const auto &request = traces.at(0);
    const auto &response = traces.at(1);
    EXPECT_EQ(request.phase, ModelTraceEvent::Phase::request);
    EXPECT_EQ(response.phase, ModelTraceEvent::Phase::response);
    EXPECT_EQ(request.id, response.id);
    EXPECT_EQ(request.groupID, group);
    EXPECT_EQ(request.workload, ContextWorkload::interpret);
    EXPECT_EQ(request.path, QString());
    // Only the response event has a status code. The request event has none, because nothing has
    // been answered yet.
    EXPECT_FALSE(request.statusCode);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(request.elapsed && response.elapsed);
    EXPECT_TRUE(request.body.contains(QStringLiteral("[Image bytes omitted from Debug]")));
    EXPECT_FALSE(request.body.contains(QStringLiteral("AAAA")));
    for (const auto &event : traces) {
        // The token must be replaced in every event, including the echoed reply.
        EXPECT_FALSE(event.body.contains(QStringLiteral("tok-123"))) << event.body.toStdString();
        EXPECT_TRUE(event.body.contains(QStringLiteral("[REDACTED]")));
    }
}

TEST_F(BudgetedResponsesClientTest, MapsStatusesToTheirTexts)
{
    struct Case {
        int status;
        const char *text;
    };
    // Statuses the client maps to distinct texts. 503 and 500 share the generic retry text.
    const Case cases[] = {
        {401, "Model request failed (HTTP 401). Sign in again to reconnect to brivane."},
        {403, "Model request failed (HTTP 403). This account cannot access the model."},
        {404, "Model request failed (HTTP 404). Check the model name and access."},
        {503, "Model request failed (HTTP 503). Retry or check the model settings."},
        {500, "Model request failed (HTTP 500). Retry or check the model settings."},
    };
    for (const Case &c : cases) {
        server.enqueue("POST", quickPath, FakeHttpReply::json(c.status, QJsonObject{{"error", "x"}}));
        // Traces are cleared each round, so the count of two covers this status alone.
        traces.clear();
        const auto outcome = call();
        ASSERT_FALSE(outcome) << c.status;
        EXPECT_EQ(outcome.error(), ModelRequestError(ContextFailure::service(QString::fromUtf8(c.text))));
        ASSERT_EQ(traces.size(), 2) << "a response event for every response";
        EXPECT_EQ(traces.at(1).statusCode, c.status);
    }
    // None of these statuses sets a block, so the retry delay stays zero.
    EXPECT_EQ(client->retryDelay(), 0.0) << "only a 429 blocks";
}

TEST_F(BudgetedResponsesClientTest, RejectsRepliesThatAreNotAJsonObject)
{
    // Valid JSON that is not an object is rejected with its own text. HTML is not JSON at all and
    // fails as a JsonError.
    server.enqueue("POST", quickPath, FakeHttpReply::text(200, "[]", "application/json"));
    server.enqueue("POST", quickPath, FakeHttpReply::text(200, "<html>gateway</html>", "text/html"));

    const auto array = call();
    EXPECT_EQ(failureText(array), QStringLiteral("Invalid model service response."));
    const auto html = call();
    ASSERT_FALSE(html);
    EXPECT_TRUE(html.error().is<JsonError>());

    // A payload that is not JSON fails before anything is sent or traced.
    traces.clear();
    const auto badPayload = call({}, "{not json");
    ASSERT_FALSE(badPayload);
    EXPECT_TRUE(badPayload.error().is<JsonError>());
    // Still two requests: the bad payload never reached the server.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(traces.isEmpty());
}

TEST_F(BudgetedResponsesClientTest, DecodesTheFinalAnswerOfARealReply)
{
    QJsonObject twoFinals = completedReply(QStringLiteral(R"({"title":"a"})"));
    QJsonArray output = twoFinals.value("output").toArray();
    // Appending a copy of the message gives two final answers, which decoding treats as ambiguous.
    output.append(output.at(0));
    twoFinals.insert("output", output);
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, completedReply(QStringLiteral(R"({"title":"Answer"})"))));
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, twoFinals));

    const auto single = call();
    ASSERT_TRUE(single);
    const auto text = ResponseOutput::finalText(single->value("output").toArray());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QByteArray(R"({"title":"Answer"})"));

    const auto several = call();
    ASSERT_TRUE(several);
    const auto ambiguous = ResponseOutput::finalText(several->value("output").toArray());
    ASSERT_FALSE(ambiguous);
    EXPECT_EQ(ambiguous.error().description(),
              QStringLiteral("The model returned no unambiguous final answer. No prompt was appended."));
}

TEST_F(BudgetedResponsesClientTest, TransportFailuresPassThroughAfterAFailureEvent)
{
    // The reply is cut after 10 of its 2000 bytes, so the transfer fails as a NetworkError rather
    // than as a bad reply.
    server.enqueue("POST", quickPath, FakeHttpReply::text(200, QByteArray(2000, ' ')).droppingAfter(10));
    const auto incomplete = call();
    ASSERT_FALSE(incomplete);
    ASSERT_TRUE(incomplete.error().is<NetworkError>());
    ASSERT_EQ(traces.size(), 2);
    EXPECT_EQ(traces.at(1).phase, ModelTraceEvent::Phase::failure);
    // The failure event carries the error's description as its body and has no status code.
    EXPECT_EQ(traces.at(1).body, incomplete.error().description());
    EXPECT_FALSE(traces.at(1).statusCode);

    // With the server closed the connection is refused. A failure event still follows the request
    // event.
    server.close();
    traces.clear();
    const auto refused = call();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(), QStringLiteral("Connection refused"));
    ASSERT_EQ(traces.size(), 2);
    EXPECT_EQ(traces.at(1).body, QStringLiteral("Connection refused"));
}

TEST_F(BudgetedResponsesClientTest, CancellationStopsTheCall)
{
    // The reply is held for 5 seconds, longer than the 2-second limit below, so only cancellation
    // can end the call in time.
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, QJsonObject{}).after(5s));
    CancelToken cancel;
    auto running = start({}, R"({"input":"q"})", cancel);
    // Cancels only after the request has reached the server, so an in-flight call is being
    // cancelled.
    ASSERT_TRUE(server.waitForRequests(1));
    cancel.cancel();
    const auto outcome = test::runTask(std::move(running), 2s);
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_TRUE(outcome->error().is<Cancelled>());
    ASSERT_EQ(traces.size(), 2);
    EXPECT_EQ(traces.at(1).phase, ModelTraceEvent::Phase::failure);
    // Cancelling while in flight still emits a failure event, with "Cancelled." as its body.
    EXPECT_EQ(traces.at(1).body, QStringLiteral("Cancelled."));

    traces.clear();
    // A token that is already cancelled stops the call before any request or trace.
    const auto before = call({}, R"({"input":"q"})", cancel);
    ASSERT_FALSE(before);
    EXPECT_TRUE(before.error().is<Cancelled>());
    EXPECT_TRUE(traces.isEmpty());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(BudgetedResponsesClientTest, ARateLimitBlocksEveryCallUntilItsTime)
{
    // Retry-After of 2.5 seconds blocks the client for that long, and the description rounds it up
    // to 3 seconds.
    server.enqueue("POST", quickPath, FakeHttpReply::json(429, QJsonObject{}).withHeader("Retry-After", "2.5"));
    const auto limited = call();
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error(), ModelRequestError(ModelServiceFailure::rateLimited(2.5)));
    EXPECT_EQ(limited.error().description(),
              QStringLiteral("AI request limit reached. Retrying in 3 seconds; captions continue."));
    EXPECT_EQ(client->retryDelay(), 2.5);

    // Responses and counts alike fail at once, send nothing and trace nothing.
    traces.clear();
    // This reply stays queued: the blocked calls below never reach the server.
    server.enqueue("POST", quickPath, FakeHttpReply::json(200, QJsonObject{{"ok", true}}));
    // After 1 second the remaining block is 1.5 seconds, and the blocked calls report that
    // remainder.
    clock->advance(1s);
    for (const QString &path : {QString(), QStringLiteral("/input_tokens")}) {
        const auto blocked = call(path);
        ASSERT_FALSE(blocked);
        EXPECT_EQ(blocked.error(), ModelRequestError(ModelServiceFailure::rateLimited(1.5)));
    }
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(traces.isEmpty());

    // Clearing the session does not lift a rate-limit block.
    client->clearSession();
    EXPECT_EQ(client->retryDelay(), 1.5) << "clearing the session keeps the block";

    // Once the remaining 1.5 seconds pass, the delay reads zero and calls go through again.
    clock->advance(1500ms);
    EXPECT_EQ(client->retryDelay(), 0.0);
    EXPECT_TRUE(call());
}

QString httpDate(const QDateTime &at)
{
    // The C locale keeps day and month names in English whatever the system locale is, matching
    // the HTTP date format.
    return QLocale::c().toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

TEST(BudgetedResponsesClient, RetryAfterReadsSecondsOrAnHttpDateWithinADay)
{
    const QDateTime now(QDate(2025, 6, 2), QTime(8, 0), Qt::UTC);
    struct Case {
        std::optional<QString> header;
        double seconds;
    };
    // A missing or unreadable value, including one with surrounding spaces or a non-finite number,
    // gives 60 seconds. Values at or below zero, and dates in the past, give at least 1 second.
    // Anything beyond a day, including a huge finite number or a far date, is capped at 86400. A
    // date in a zone other than GMT counts as unreadable.
    const Case cases[] = {
        {std::nullopt, 60},
        {QStringLiteral("0"), 1},
        {QStringLiteral("-3"), 1},
        {QStringLiteral("2.5"), 2.5},
        {QStringLiteral("+7"), 7},
        {QStringLiteral(" 5"), 60},
        {QStringLiteral("5 "), 60},
        {QStringLiteral("soon"), 60},
        {QStringLiteral("inf"), 60},
        {QStringLiteral("nan"), 60},
        {QStringLiteral("1e309"), 60},
        {QStringLiteral("1e308"), 86400},
        {QStringLiteral("90000"), 86400},
        {httpDate(now.addSecs(30)), 30},
        {httpDate(now.addSecs(-30)), 1},
        {httpDate(now.addDays(3)), 86400},
        {QStringLiteral("Mon, 02 Jun 2025 08:00:30 PST"), 60},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BudgetedResponsesClient::rateLimitDelay(c.header, now), c.seconds) << c.header.value_or("(none)").toStdString();
}

TEST_F(BudgetedResponsesClientTest, TheRetryAfterHeaderSetsTheBlock)
{
    struct Case {
        // The header for the wall-clock time of the call; empty: none.
        std::function<QByteArray(const QDateTime &)> header;
        double blockedSeconds;
    };
    const Case cases[] = {
        {[](const QDateTime &) { return QByteArray(); }, 60},
        {[](const QDateTime &) { return QByteArray("2.5"); }, 2.5},
        {[](const QDateTime &now) { return httpDate(now.addSecs(30)).toLatin1(); }, 30},
        {[](const QDateTime &now) { return httpDate(now.addSecs(-300)).toLatin1(); }, 1},
        {[](const QDateTime &) { return QByteArray("1e308"); }, 86400},
        {[](const QDateTime &now) { return httpDate(now.addDays(400)).toLatin1(); }, 86400},
    };
    for (const Case &c : cases) {
        auto reply = FakeHttpReply::json(429, QJsonObject{});
        // The header is built from the client's wall clock, so HTTP dates are relative to the
        // moment the call is made.
        const QByteArray header = c.header(clock->wallNow());
        if (!header.isEmpty())
            reply.withHeader("Retry-After", header);
        server.enqueue("POST", quickPath, reply);
        const auto outcome = call();
        ASSERT_FALSE(outcome);
        // HTTP dates carry whole seconds.
        EXPECT_NEAR(client->retryDelay(), c.blockedSeconds, 1.0) << header.constData();
        // Advancing by exactly the expected block must end it, which also shows the cap keeps even
        // huge values within a day.
        clock->advanceSeconds(c.blockedSeconds);
        EXPECT_EQ(client->retryDelay(), 0.0) << "even a huge value ends within a day";
    }
}

TEST_F(BudgetedResponsesClientTest, TheLongerOfTwoConcurrentBlocksWins)
{
    // Both replies are 429s, delayed so the 100-second block arrives first and the 5-second one
    // arrives later.
    server.enqueue("POST", quickPath, FakeHttpReply::json(429, QJsonObject{}).withHeader("Retry-After", "100").after(30ms));
    server.enqueue("POST", quickPath, FakeHttpReply::json(429, QJsonObject{}).withHeader("Retry-After", "5").after(150ms));
    auto first = start();
    auto second = start();
    ASSERT_TRUE(test::runTask(std::move(first)));
    const auto later = test::runTask(std::move(second));
    ASSERT_TRUE(later);
    ASSERT_FALSE(*later);
    // The later, shorter reply does not shorten the block, and its call reports the 100 seconds
    // still in force.
    EXPECT_EQ(later->error(), ModelRequestError(ModelServiceFailure::rateLimited(100)));
    EXPECT_EQ(client->retryDelay(), 100.0);
}

TEST_F(BudgetedResponsesClientTest, SendsNothingToAnAddressThatIsNotHttps)
{
    // A client whose base URL is plain http, with no server behind it.
    BudgetedResponsesClient plain({.baseUrl = QStringLiteral("http://service.example"), .clock = clock});
    // Refused before any connection is attempted, so a missing server makes no difference.
    auto outcome = test::runTask(plain.send(token, {}, "{}", 35, ContextWorkload::verify, std::nullopt, CancelToken()));
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().description(), QStringLiteral("The service address must use HTTPS."));
}

TEST(BudgetedResponsesClient, TraceBodyReplacesOnlyImageBytes)
{
    // Plain JSON without images is returned unchanged.
    EXPECT_EQ(BudgetedResponsesClient::traceBody(R"({"input":"plain text","model":"m"})"),
              QStringLiteral(R"({"input":"plain text","model":"m"})"));
    // Bytes that are not valid UTF-8 become replacement characters rather than failing.
    EXPECT_EQ(BudgetedResponsesClient::traceBody("not json \xff"), QStringLiteral("not json \uFFFD"));
    // The body is parsed and written back compactly with its keys sorted, as QJsonObject orders
    // them. Only the image_url of an input_image part is replaced.
    EXPECT_EQ(BudgetedResponsesClient::traceBody(
                  R"({"z":1,"input":[{"role":"user","content":[{"type":"input_image","image_url":"data:x"},{"type":"input_text","text":"t"}]}]})"),
              QStringLiteral(R"({"input":[{"content":[{"image_url":"[Image bytes omitted from Debug]","type":"input_image"},)"
                             R"({"text":"t","type":"input_text"}],"role":"user"}],"z":1})"));
}

} // namespace budgeted_responses_client_test
