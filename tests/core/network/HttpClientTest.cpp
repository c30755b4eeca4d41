#include "core/network/HttpClient.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;
using test::FakeHttpReply;
using test::FakeHttpServer;

namespace http_client_test {

HttpRequest post(const QUrl &url, QByteArray body = "{}")
{
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = std::move(body);
    request.header("Content-Type", "application/json");
    return request;
}

std::expected<HttpResponse, HttpError> sendNow(HttpRequest request, CancelToken cancel = {},
                                               std::chrono::milliseconds limit = 10s)
{
    auto result = test::runTask(HttpClient::send(std::move(request), std::move(cancel)), limit);
    EXPECT_TRUE(result.has_value()) << "the exchange did not end";
    return result.value_or(std::unexpected(HttpError(NetworkError{})));
}

TEST(HttpClient, SendsTheRequestAndReturnsAnyStatusAsAResponse)
{
    FakeHttpServer server;
    server.enqueue("POST", "/api/x", FakeHttpReply::json(201, QJsonObject{{"ok", true}}).withHeader("X-Trace", "t1"));
    for (int status : {400, 401, 404, 429, 503})
        server.enqueue("POST", "/api/x", FakeHttpReply::text(status, "nope"));

    auto request = post(server.url(QStringLiteral("/api/x")), R"({"a":1})");
    request.header("Authorization", "Bearer secret-token");
    const auto first = sendNow(request);
    ASSERT_TRUE(first.has_value()) << first.error().description().toStdString();
    EXPECT_EQ(first->statusCode, 201);
    EXPECT_EQ(first->body, QByteArray(R"({"ok":true})"));
    EXPECT_EQ(first->header("x-trace"), QByteArray("t1"));
    EXPECT_TRUE(first->isSuccess());

    const auto &recorded = server.requests().at(0);
    EXPECT_EQ(recorded.method, QByteArray("POST"));
    EXPECT_EQ(recorded.body, QByteArray(R"({"a":1})"));
    EXPECT_EQ(recorded.header("authorization"), QByteArray("Bearer secret-token"));
    EXPECT_EQ(recorded.header("Content-Type"), QByteArray("application/json"));

    for (int status : {400, 401, 404, 429, 503}) {
        const auto reply = sendNow(post(server.url(QStringLiteral("/api/x"))));
        ASSERT_TRUE(reply.has_value()) << status << ": " << reply.error().description().toStdString();
        EXPECT_EQ(reply->statusCode, status);
        EXPECT_EQ(reply->body, QByteArray("nope"));
        EXPECT_FALSE(reply->isSuccess());
    }
}

TEST(HttpClient, KeepsNoCookies)
{
    FakeHttpServer server;
    server.enqueue("GET", "/a", FakeHttpReply::text(200, "x").withHeader("Set-Cookie", "session=abc; Path=/"));
    server.enqueue("GET", "/a", FakeHttpReply::text(200, "y"));
    HttpRequest request;
    request.url = server.url(QStringLiteral("/a"));
    ASSERT_TRUE(sendNow(request).has_value());
    ASSERT_TRUE(sendNow(request).has_value());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(server.requests().at(1).header("Cookie").has_value());
}

// Each limit ends the exchange long before the peer would have answered: the answer the
// peer gives later would be a success.
TEST(HttpClient, TimesOutWhenNothingMovesOrTheWholeExchangeTakesTooLong)
{
    FakeHttpServer server;
    server.enqueue("POST", "/idle", FakeHttpReply::text(200, "late").after(3s));
    server.enqueue("POST", "/slow", FakeHttpReply::stream({"a", "b", "c", "d", "e", "f", "g", "h"}, 80ms));

    auto idle = post(server.url(QStringLiteral("/idle")));
    idle.transferTimeout = 150ms;
    const auto idleResult = sendNow(idle);
    ASSERT_FALSE(idleResult.has_value());
    EXPECT_EQ(idleResult.error(), HttpError(NetworkError::timedOut()));
    EXPECT_EQ(idleResult.error().description(), QStringLiteral("The request timed out."));

    // Data keeps moving, so only the whole-exchange limit can end it.
    auto slow = post(server.url(QStringLiteral("/slow")));
    slow.transferTimeout = 150ms;
    slow.resourceTimeout = 250ms;
    const auto slowResult = sendNow(slow);
    ASSERT_FALSE(slowResult.has_value());
    EXPECT_EQ(slowResult.error(), HttpError(NetworkError::timedOut()));
}

// The cancelled exchange ends with Cancelled long before the peer would have answered
// (the wait for it ends before the answer comes).
TEST(HttpClient, CancellationAbortsTheExchange)
{
    FakeHttpServer server;
    server.enqueue("POST", "/wait", FakeHttpReply::text(200, "never seen").after(60s));
    CancelToken cancel;
    auto running = HttpClient::send(post(server.url(QStringLiteral("/wait"))), cancel);
    ASSERT_TRUE(server.waitForRequests(1));
    cancel.cancel();
    const auto result = test::runTask(std::move(running), 30s);
    ASSERT_TRUE(result) << "the cancelled exchange did not end";
    ASSERT_FALSE(result->has_value());
    EXPECT_TRUE(result->error().is<Cancelled>());
    EXPECT_EQ(result->error().description(), QStringLiteral("Cancelled."));

    // The request is dropped below the reply too: its connection closes, and nothing of it
    // stays alive in the network thread.
    QDeadlineTimer closing(2s);
    while (server.openConnections() > 0 && !closing.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(server.openConnections(), 0);

    // A token cancelled beforehand sends nothing.
    const auto before = sendNow(post(server.url(QStringLiteral("/wait"))), cancel);
    ASSERT_FALSE(before.has_value());
    EXPECT_TRUE(before.error().is<Cancelled>());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HttpClient, TransportFailuresPassThroughWithQtsMessage)
{
    FakeHttpServer dropping;
    dropping.enqueue("POST", "/cut", FakeHttpReply::text(200, QByteArray(4000, 'x')).droppingAfter(100));
    const auto cut = sendNow(post(dropping.url(QStringLiteral("/cut"))));
    ASSERT_FALSE(cut.has_value());
    ASSERT_TRUE(cut.error().is<NetworkError>());
    EXPECT_EQ(cut.error().as<NetworkError>()->code, QNetworkReply::RemoteHostClosedError);
    EXPECT_FALSE(cut.error().description().isEmpty());

    FakeHttpServer closed;
    const QUrl url = closed.url(QStringLiteral("/gone"));
    closed.close();
    const auto refused = sendNow(post(url));
    ASSERT_FALSE(refused.has_value());
    ASSERT_TRUE(refused.error().is<NetworkError>());
    EXPECT_EQ(refused.error().as<NetworkError>()->code, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(refused.error().description(), QStringLiteral("Connection refused"));
}

// A connection that closes before the reply: a request that is not idempotent fails once
// and is never sent again behind the caller's back. Redirected, it reaches each place once:
// 307 and 308 keep the method and carry the body again, 303 turns it into a GET. The peer
// answers the redirect before it reads the body, the moment a body rewound for the next hop
// would also go out again on the first connection.
TEST(HttpClient, ARequestThatIsNotIdempotentIsNeverSentTwice)
{
    FakeHttpServer server;
    for (const QByteArray &method : {QByteArray("POST"), QByteArray("PATCH")}) {
        SCOPED_TRACE(method.constData());
        server.setHandler(method, QStringLiteral("/drop"), [](const auto &) { return FakeHttpReply::dropped(); });
        HttpRequest request = post(server.url(QStringLiteral("/drop")), R"({"n":1})");
        request.method = method;
        const auto dropped = sendNow(request);
        ASSERT_FALSE(dropped.has_value());
        ASSERT_TRUE(dropped.error().is<NetworkError>());
        EXPECT_EQ(*dropped.error().as<NetworkError>(),
            (NetworkError {QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed")}));
        test::processEventsFor(200ms);
        const auto sent = server.requestsTo(method, QStringLiteral("/drop"));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().body, QByteArray(R"({"n":1})"));
    }

    struct Redirect {
        int status;
        QByteArray method; // of the second hop
        QByteArray body; // of the second hop
    };
    const QByteArray body = R"({"n":2})";
    // Whether the body is still on its way when the redirect comes is up to the threads of the
    // client: each redirect is taken a few times.
    constexpr int rounds = 5;
    for (const Redirect &redirect :
        {Redirect {307, "POST", body}, Redirect {308, "POST", body}, Redirect {303, "GET", ""}}) {
        SCOPED_TRACE(redirect.status);
        FakeHttpServer peer;
        peer.redirect("POST", QStringLiteral("/old"), redirect.status, peer.url(QStringLiteral("/new")));
        peer.setHandler(
            redirect.method, QStringLiteral("/new"), [](const auto &) { return FakeHttpReply::text(200, "kept"); });
        for (int round = 0; round < rounds; ++round) {
            const auto followed = sendNow(post(peer.url(QStringLiteral("/old")), body));
            ASSERT_TRUE(followed.has_value()) << followed.error().description().toStdString();
            EXPECT_EQ(followed->statusCode, 200);
            EXPECT_EQ(followed->body, QByteArray("kept"));
        }

        // A request sent again would arrive meanwhile.
        test::processEventsFor(200ms);
        const auto first = peer.requestsTo("POST", QStringLiteral("/old"));
        ASSERT_EQ(first.size(), rounds);
        for (const auto &request : first)
            EXPECT_EQ(request.body, body);
        const auto second = peer.requestsTo(redirect.method, QStringLiteral("/new"));
        ASSERT_EQ(second.size(), rounds);
        for (const auto &request : second)
            EXPECT_EQ(request.body, redirect.body);
        EXPECT_EQ(peer.requests().size(), 2 * rounds);
    }
}

TEST(HttpClient, StreamsAChunkedBodyPieceByPiece)
{
    FakeHttpServer server;
    server.enqueue("GET", "/stream", FakeHttpReply::stream({"line 1\n", "line 2\n", "line 3\n"}, 30ms));
    HttpRequest request;
    request.url = server.url(QStringLiteral("/stream"));
    QByteArray received;
    int pieces = 0;
    request.onBodyData = [&](QByteArrayView data) {
        received += data;
        ++pieces;
    };
    const auto reply = sendNow(request);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->statusCode, 200);
    EXPECT_EQ(received, QByteArray("line 1\nline 2\nline 3\n"));
    EXPECT_GE(pieces, 2) << "the pieces arrive as they are sent";
    EXPECT_TRUE(reply->body.isEmpty());
}

TEST(HttpClient, CredentialsFollowRedirectsOnlyWithinTheOrigin)
{
    FakeHttpServer origin;
    FakeHttpServer other;
    // Handlers rather than one-off replies: Qt may send a request again on a fresh
    // connection when it races the peer's keep-alive, and every attempt must meet the same answer.
    const QByteArray here = origin.url(QStringLiteral("/here")).toEncoded();
    const QByteArray steal = other.url(QStringLiteral("/steal")).toEncoded();
    origin.setHandler("GET", QStringLiteral("/moved"), [here](const auto &) { return FakeHttpReply::text(302, "").withHeader("Location", here); });
    origin.setHandler("GET", QStringLiteral("/here"), [](const auto &) { return FakeHttpReply::text(200, "same origin"); });
    origin.setHandler("GET", QStringLiteral("/away"), [steal](const auto &) { return FakeHttpReply::text(302, "").withHeader("Location", steal); });

    HttpRequest request;
    request.header("Authorization", "Bearer secret");
    request.url = origin.url(QStringLiteral("/moved"));
    const auto followed = sendNow(request);
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(followed->body, QByteArray("same origin"));

    request.url = origin.url(QStringLiteral("/away"));
    const auto refused = sendNow(request);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().as<NetworkError>()->code, QNetworkReply::InsecureRedirectError);
    EXPECT_TRUE(other.requests().isEmpty());

    // A POST, whose redirects this client follows itself, keeps to the same rule.
    origin.setHandler("POST", QStringLiteral("/away"),
        [steal](const auto &) { return FakeHttpReply::text(307, "").withHeader("Location", steal); });
    HttpRequest posted = post(origin.url(QStringLiteral("/away")));
    posted.header("Authorization", "Bearer secret");
    const auto refusedPost = sendNow(posted);
    ASSERT_FALSE(refusedPost.has_value());
    EXPECT_EQ(refusedPost.error().as<NetworkError>()->code, QNetworkReply::InsecureRedirectError);
    EXPECT_TRUE(other.requests().isEmpty());

    // Nor do they travel in clear text beyond loopback.
    request.url = QUrl(QStringLiteral("http://example.invalid/api"));
    const auto plain = sendNow(request);
    ASSERT_FALSE(plain.has_value());
    EXPECT_EQ(plain.error().description(), QStringLiteral("The service address must use HTTPS."));
}

} // namespace http_client_test
