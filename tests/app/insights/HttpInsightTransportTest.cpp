#include "app/insights/HttpInsightTransport.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;
using test::FakeHttpReply;
using test::FakeHttpServer;

namespace http_insight_transport_test {

HttpRequest streamedPost(const QUrl &url, QByteArray body)
{
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = std::move(body);
    request.header("Content-Type", "application/json").header("Authorization", "Bearer secret");
    return request;
}

struct Read {
    int status = 0;
    QByteArray body;
};

// The status and the whole body of the stream, or its error.
QCoro::Task<std::expected<Read, HttpError>> readAll(std::unique_ptr<ReplyStream> stream)
{
    const auto status = co_await stream->status();
    if (!status)
        co_return std::unexpected(status.error());
    Read read {*status, {}};
    while (true) {
        const auto piece = co_await stream->next();
        if (!piece)
            co_return std::unexpected(piece.error());
        if (piece->end)
            co_return read;
        read.body += piece->bytes;
    }
}

// A streamed POST that is redirected reaches each place once, with a body of its own for
// each hop: 307 and 308 keep the method and the body, 303 turns it into a GET. The peer
// answers the redirect before it reads the body: a body Qt rewound for the next hop while it
// was still being sent would go out again on the first connection. The stream read is the
// final target's.
TEST(HttpInsightTransport, ARedirectedStreamReachesEachPlaceOnceAndReadsTheFinalTarget)
{
    struct Redirect {
        int status;
        QByteArray method; // of the second hop
        QByteArray body; // of the second hop
    };
    const QByteArray body = R"({"question":"Why B-trees?"})";
    // Whether the body is still on its way when the redirect comes is up to the threads of the
    // client: each redirect is taken a few times.
    constexpr int rounds = 5;
    for (const Redirect &redirect :
        {Redirect {307, "POST", body}, Redirect {308, "POST", body}, Redirect {303, "GET", ""}}) {
        SCOPED_TRACE(redirect.status);
        FakeHttpServer peer;
        peer.redirect("POST", QStringLiteral("/insights"), redirect.status, peer.url(QStringLiteral("/moved")));
        peer.setHandler(redirect.method, QStringLiteral("/moved"), [](const auto &) {
            return FakeHttpReply::stream({"data: one\n", "data: two\n"}, 20ms);
        });
        HttpInsightTransport transport;
        for (int round = 0; round < rounds; ++round) {
            const auto read = test::runTask(
                readAll(transport.open(streamedPost(peer.url(QStringLiteral("/insights")), body), CancelToken {})));
            ASSERT_TRUE(read.has_value()) << "the stream did not end";
            ASSERT_TRUE(read->has_value()) << read->error().description().toStdString();
            EXPECT_EQ((*read)->status, 200);
            EXPECT_EQ((*read)->body, QByteArray("data: one\ndata: two\n"));
        }

        // A request sent again would arrive meanwhile.
        test::processEventsFor(200ms);
        const auto first = peer.requestsTo("POST", QStringLiteral("/insights"));
        ASSERT_EQ(first.size(), rounds);
        for (const auto &request : first)
            EXPECT_EQ(request.body, body);
        const auto second = peer.requestsTo(redirect.method, QStringLiteral("/moved"));
        ASSERT_EQ(second.size(), rounds);
        for (const auto &request : second) {
            EXPECT_EQ(request.body, redirect.body);
            EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer secret"));
        }
        EXPECT_EQ(peer.requests().size(), 2 * rounds);
    }
}

// Credentials never follow a redirect to another origin: the stream fails and the other
// place receives nothing.
TEST(HttpInsightTransport, ARedirectToAnotherOriginIsRefused)
{
    FakeHttpServer peer;
    FakeHttpServer other;
    peer.redirect("POST", QStringLiteral("/insights"), 307, other.url(QStringLiteral("/steal")));
    HttpInsightTransport transport;
    const auto read = test::runTask(
        readAll(transport.open(streamedPost(peer.url(QStringLiteral("/insights")), "{}"), CancelToken {})));
    ASSERT_TRUE(read.has_value()) << "the stream did not end";
    ASSERT_FALSE(read->has_value());
    ASSERT_TRUE(read->error().is<NetworkError>());
    EXPECT_EQ(read->error().as<NetworkError>()->code, QNetworkReply::InsecureRedirectError);
    test::processEventsFor(100ms);
    EXPECT_TRUE(other.requests().isEmpty());
}

} // namespace http_insight_transport_test
