/*
 * Checks the test HTTP server by driving it through HttpClient::send. Each route first serves its
 * queued replies in order, then a handler if one is set, and otherwise answers 404. Every request
 * is recorded, unscripted ones included. The tests also cover streamed and delayed replies and a
 * dropped connection.
 */
#include "core/network/HttpClient.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;
using test::FakeHttpReply;
using test::FakeHttpServer;
using test::RecordedRequest;

namespace fake_http_server_test {

// Runs one exchange with a ten-second bound. If the task does not finish, the expectation fails
// and a Cancelled error is returned, so the caller's checks still run.
std::expected<HttpResponse, HttpError> fetch(const QUrl &url, QByteArray method = "GET", QByteArray body = {})
{
    HttpRequest request;
    request.url = url;
    request.method = std::move(method);
    request.body = std::move(body);
    auto result = test::runTask(HttpClient::send(std::move(request), CancelToken()), 10s);
    EXPECT_TRUE(result.has_value());
    return result.value_or(std::unexpected(HttpError(Cancelled{})));
}

TEST(FakeHttpServer, QueuesRepliesThenFallsBackToTheHandlerThenTo404)
{
    FakeHttpServer server;
    server.enqueue("GET", "/items", FakeHttpReply::text(200, "first"));
    server.setHandler("GET", "/items", [](const RecordedRequest &request) {
        // The handler sees the raw query, which is how the two later replies tell page 2 from page
        // 3.
        return FakeHttpReply::text(200, "handled " + request.rawQuery);
    });

    // The queued reply is used once; after it, the handler answers every further request to the
    // route.
    EXPECT_EQ(fetch(server.url(QStringLiteral("/items")))->body, QByteArray("first"));
    EXPECT_EQ(fetch(server.url(QStringLiteral("/items?page=2")))->body, QByteArray("handled page=2"));
    EXPECT_EQ(fetch(server.url(QStringLiteral("/items?page=3")))->body, QByteArray("handled page=3"));
    const auto unscripted = fetch(server.url(QStringLiteral("/other")), "DELETE");
    ASSERT_TRUE(unscripted);
    EXPECT_EQ(unscripted->statusCode, 404);

    ASSERT_EQ(server.requests().size(), 4);
    // requestsTo matches the path without the query, so all three GETs to /items count, and the
    // 404 request is recorded too.
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/items")).size(), 3);
    EXPECT_EQ(server.requests().at(3).method, QByteArray("DELETE"));
    EXPECT_EQ(server.pendingReplies(), 0);
}

TEST(FakeHttpServer, StreamsUnderOneLengthAndDelaysReplies)
{
    FakeHttpServer server;
    auto unchunked = FakeHttpReply::stream({"ab", "cd", "ef"}, 20ms);
    // With chunking off, the three pieces go out under one Content-Length of 6.
    unchunked.chunkedEncoding = false;
    server.enqueue("PUT", "/upload", unchunked);
    server.enqueue("GET", "/late", FakeHttpReply::text(200, "ok").after(120ms));

    const auto streamed = fetch(server.url(QStringLiteral("/upload")), "PUT", QByteArray(100000, 'z'));
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->body, QByteArray("abcdef"));
    EXPECT_EQ(streamed->header("Content-Length"), QByteArray("6"));
    EXPECT_EQ(server.requests().at(0).body.size(), 100000) << "a large body is read whole";

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(fetch(server.url(QStringLiteral("/late"))));
    // The reply is held back 120 ms, so at least 100 ms must pass before the fetch returns.
    EXPECT_GE(elapsed.elapsed(), 100);
}

TEST(FakeHttpServer, DropsAConnectionWithoutAReply)
{
    FakeHttpServer server;
    // Qt sends a request once more when the connection closes before any reply byte, so a
    // drop is scripted for every attempt.
    server.setHandler("POST", "/drop", [](const RecordedRequest &) { return FakeHttpReply::dropped(); });
    const auto dropped = fetch(server.url(QStringLiteral("/drop")), "POST", "{}");
    ASSERT_FALSE(dropped);
    ASSERT_TRUE(dropped.error().is<NetworkError>());
    EXPECT_EQ(dropped.error().as<NetworkError>()->code, QNetworkReply::RemoteHostClosedError);
    // The count is at least one, since the resend noted above may record a second POST.
    EXPECT_GE(server.requestsTo("POST", QStringLiteral("/drop")).size(), 1);
}

} // namespace fake_http_server_test
