/*
 * Tests ReviewAPI against a FakeHttpServer with a FakeReviewService serving review endpoints on
 * it: listing states, reading a manifest and evidence pages, uploading a journal as chunks and
 * then its manifest, actions, and a general request. Each test drives a call to completion with
 * run(), then checks the typed result or error along with the requests the server recorded:
 * method, path, query, headers and body. Errors are expected by kind: JsonError for malformed
 * replies, ReviewRequestError for service error bodies, CloudError::rejected with the status for
 * the other failing replies shown, NetworkError for a closed server or a plain-http base URL, and
 * Cancelled.
 */
#include "app/journal/ReviewAPI.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"
#include "support/FakeReviewService.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;

namespace review_api_test {

// Expected in every request as "Bearer tok-123".
const QString token = QStringLiteral("tok-123");

// Builds a pending journal of eventCount decision events, each body bodyBytes characters long,
// with a manifest whose chunk count comes from SessionJournal::chunked, so it agrees with how the
// journal splits those events.
SessionJournal::Pending journalWith(int eventCount, qsizetype bodyBytes = 1)
{
    CloudInterview record;
    record.id = newUuid();
    QList<ReviewEvent> events;
    for (int n = 0; n < eventCount; ++n)
        events.append(ReviewEvent(n, 1, QStringLiteral("decision"), QStringLiteral("t"), QString(bodyBytes, u'a')));
    const ReviewManifest manifest
        = ReviewManifest::make(record.id, SessionJournal::chunked(events).size(), events.size(), 0, false);
    return SessionJournal::Pending {record, events, manifest, QString()};
}

// Drives the task to completion and unwraps it, failing the current test if it did not finish.
template <class T> T run(QCoro::Task<T> task)
{
    auto result = runTask(std::move(task));
    EXPECT_TRUE(result.has_value()) << "the call did not finish";
    return std::move(*result);
}

// A state with the given stage, 1 and 3, and the three optionals empty, so two calls with the same
// id and stage compare equal.
ReviewState state(const QUuid &id, const char *stage)
{
    return ReviewState {id, QString::fromUtf8(stage), 1, 3, std::nullopt, std::nullopt, std::nullopt};
}

class ReviewAPITest : public ::testing::Test
{
protected:
    // Declared first because members are built in declaration order and the service and API below
    // both use the server.
    FakeHttpServer server;
    FakeReviewService reviews {server};
    ReviewAPI api {server.baseUrl()};
};

TEST_F(ReviewAPITest, ListsStatesWithTheBearerTokenOnTheEndpointItself)
{
    const QUuid a = newUuid(), b = newUuid();
    reviews.setList(QJsonArray {state(a, "queued").toJson(), state(b, "ready").toJson()});
    auto states = run(api.list(token));
    ASSERT_TRUE(states.has_value()) << states.error().description().toStdString();
    EXPECT_EQ(*states, (QList<ReviewState> {state(a, "queued"), state(b, "ready")}));

    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &sent = server.requests().first();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, QStringLiteral("/api/reviews"));
    // No query string: the token travels only in the Authorization header.
    EXPECT_FALSE(sent.hasQuery);
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");

    // An empty array is a valid empty list.
    reviews.setList(QJsonArray());
    EXPECT_EQ(run(api.list(token)).value(), QList<ReviewState>());
    // Null, a bare object, and an array whose element isn't a full state each fail as JsonError
    // rather than yielding a partial list.
    for (const QJsonValue &bad :
        {QJsonValue(), QJsonValue(QJsonObject()), QJsonValue(QJsonArray {QJsonObject {{"state", "x"}}})}) {
        reviews.setList(bad);
        auto failed = run(api.list(token));
        ASSERT_FALSE(failed.has_value());
        EXPECT_TRUE(failed.error().is<JsonError>());
    }
}

TEST_F(ReviewAPITest, ManifestAndEvidencePages)
{
    const QUuid id = newUuid();
    reviews.serve(id);
    EXPECT_EQ(run(api.manifest(id, token)).value(), std::nullopt); // null
    reviews.setState(id, QJsonObject {{"state", "ready"}});
    // A state object with no manifest member also reads as no manifest.
    EXPECT_EQ(run(api.manifest(id, token)).value(), std::nullopt); // no manifest member
    const ReviewManifest manifest = ReviewManifest::make(id, 2, 5, 1, false);
    reviews.setState(id, QJsonObject {{"manifest", manifest.toJson()}});
    EXPECT_EQ(run(api.manifest(id, token)).value(), manifest);
    EXPECT_EQ(server.requests().last().path, FakeReviewService::reviewPath(id));
    // The path uses the id in upper case.
    EXPECT_EQ(server.requests().last().path, QStringLiteral("/api/reviews/") + uuidUpper(id));

    const ReviewEvent event(0, 2, QStringLiteral("transcript"), QStringLiteral("t"), QStringLiteral("b"));
    // Page 1 uses the payload member; page 2 uses rows instead, which the next reads reject.
    reviews.setPage(id, 1, QJsonObject {{"payload", QJsonArray {event.toJson()}}});
    reviews.setPage(id, 2, QJsonObject {{"rows", QJsonArray()}});
    EXPECT_EQ(run(api.evidence(id, 1, token)).value(), QList<ReviewEvent> {event});
    // The chunk number is sent as the query.
    EXPECT_EQ(server.requests().last().rawQuery, "chunk=1");
    EXPECT_EQ(server.requests().last().header("Content-Type"), "application/json");
    EXPECT_TRUE(run(api.evidence(id, 0, token)).value().isEmpty()); // null page
    // A page without a payload member fails as JsonError.
    auto noPayload = run(api.evidence(id, 2, token));
    ASSERT_FALSE(noPayload.has_value());
    EXPECT_TRUE(noPayload.error().is<JsonError>());
}

TEST_F(ReviewAPITest, UploadSendsEveryChunkInOrderThenTheManifest)
{
    // 8,001 events, which the service receives as three chunks.
    const SessionJournal::Pending journal = journalWith(8'001);
    reviews.serve(journal.record.id);
    ASSERT_TRUE(run(api.upload(journal, token)).has_value());

    const QList<QJsonObject> chunks = reviews.chunks(journal.record.id);
    ASSERT_EQ(chunks.size(), 3);
    qsizetype sequence = 0;
    // Chunks are numbered from 0, and read in order they give back every event in journal order.
    for (qsizetype n = 0; n < chunks.size(); ++n) {
        EXPECT_EQ(chunks.at(n).value("chunk").toInteger(), n);
        for (const QJsonValue &event : chunks.at(n).value("events").toArray())
            EXPECT_EQ(ReviewEvent::fromJson(event).value(), journal.events.at(sequence++));
    }
    EXPECT_EQ(sequence, 8'001);
    // Exactly one manifest follows the chunks, and it is the last request, a POST.
    EXPECT_EQ(reviews.manifests(journal.record.id), QList<QJsonObject> {journal.manifest.toJson()});
    EXPECT_EQ(server.requests().last().method, "POST");
    // Every request, chunk and manifest alike, carries the token.
    for (const RecordedRequest &sent : server.requests())
        EXPECT_EQ(sent.header("Authorization"), "Bearer tok-123");
}

TEST_F(ReviewAPITest, UploadOfAnEmptyJournalPostsOnlyTheManifest)
{
    // With no events, no chunk is sent and the manifest reports 0 chunks.
    const SessionJournal::Pending journal = journalWith(0);
    reviews.serve(journal.record.id);
    ASSERT_TRUE(run(api.upload(journal, token)).has_value());
    EXPECT_TRUE(reviews.chunks(journal.record.id).isEmpty());
    ASSERT_EQ(reviews.manifests(journal.record.id).size(), 1);
    EXPECT_EQ(reviews.manifests(journal.record.id).first().value("chunks").toInteger(), 0);
}

TEST_F(ReviewAPITest, AFailedChunkEndsTheUpload)
{
    const SessionJournal::Pending journal = journalWith(8'001);
    reviews.serve(journal.record.id);
    // The first PUT is answered 204, so the first chunk succeeds.
    server.enqueue("PUT", FakeReviewService::reviewPath(journal.record.id), FakeHttpReply::text(204, QByteArray()));
    reviews.fail("PUT", std::nullopt, FakeReviewService::errorBody(500, "unused")); // the list path: not touched
    // The second PUT gets a 507 service error carrying "storage full" and a false flag.
    server.enqueue("PUT", FakeReviewService::reviewPath(journal.record.id),
        FakeReviewService::errorBody(507, QStringLiteral("storage full"), false));
    auto result = run(api.upload(journal, token));
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(result.error().is<ReviewRequestError>());
    // The upload fails with that service error, message and flag intact.
    EXPECT_EQ(*result.error().as<ReviewRequestError>(), (ReviewRequestError {QStringLiteral("storage full"), false}));
    // Two chunk requests reached the service and the third never did; no manifest follows a failed
    // chunk.
    EXPECT_EQ(reviews.chunks(journal.record.id).size(), 2);
    EXPECT_TRUE(reviews.manifests(journal.record.id).isEmpty());
}

TEST_F(ReviewAPITest, CancellingStopsBeforeTheNextChunk)
{
    const SessionJournal::Pending journal = journalWith(8'001);
    CancelToken cancel;
    reviews.serve(journal.record.id);
    // The handler holds a copy of the token and cancels it while answering the first chunk with
    // 204; the upload still sees the cancel and stops before the next chunk.
    server.setHandler("PUT", FakeReviewService::reviewPath(journal.record.id), [cancel](const RecordedRequest &) {
        cancel.cancel();
        return FakeHttpReply::text(204, QByteArray());
    });
    auto result = run(api.upload(journal, token, cancel));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Cancelled>());
    EXPECT_EQ(reviews.chunks(journal.record.id).size(), 1);
    EXPECT_TRUE(reviews.manifests(journal.record.id).isEmpty());

    // Reuses the already-cancelled token with an empty journal.
    const SessionJournal::Pending empty = journalWith(0);
    reviews.serve(empty.record.id);
    EXPECT_TRUE(run(api.upload(empty, token, cancel)).error().is<Cancelled>()); // a cancelled caller sends nothing
    EXPECT_TRUE(reviews.manifests(empty.record.id).isEmpty());
}

TEST_F(ReviewAPITest, FailureReplies)
{
    const QUuid id = newUuid();
    reviews.serve(id);
    // Each case pairs a reply with either the ReviewRequestError expected from a service error
    // body, or the status expected in CloudError::rejected.
    struct Case {
        FakeHttpReply reply;
        std::optional<ReviewRequestError> serviceError;
        int rejectedStatus;
    };
    const QList<Case> cases = {
        {FakeReviewService::errorBody(404, QStringLiteral("not found")),
            ReviewRequestError {QStringLiteral("not found"), std::nullopt}, 0},
        {FakeReviewService::errorBody(409, QStringLiteral("busy"), true),
            ReviewRequestError {QStringLiteral("busy"), true}, 0},
        {FakeHttpReply::text(502, "<html>Bad gateway</html>", "text/html"), std::nullopt, 502},
        {FakeHttpReply::json(500, QJsonObject {{"error", "x"}, {"dispatched", "yes"}}), std::nullopt, 500},
        {FakeHttpReply::json(401, QJsonValue()), std::nullopt, 401},
        {FakeHttpReply::text(400, QByteArray()), std::nullopt, 400},
        {FakeHttpReply::text(503, QByteArray()), std::nullopt, 503},
    };
    for (const Case &c : cases) {
        reviews.fail("PATCH", id, c.reply);
        auto result = run(api.action(QStringLiteral("retry"), id, token));
        ASSERT_FALSE(result.has_value()) << c.reply.status;
        if (c.serviceError) {
            ASSERT_TRUE(result.error().is<ReviewRequestError>()) << c.reply.status;
            EXPECT_EQ(*result.error().as<ReviewRequestError>(), *c.serviceError);
        } else {
            ASSERT_TRUE(result.error().is<CloudError>())
                << c.reply.status << result.error().description().toStdString();
            EXPECT_EQ(*result.error().as<CloudError>(), CloudError::rejected(c.rejectedStatus));
        }
    }
    // Every failing action still reached the service once.
    EXPECT_EQ(reviews.actions(id).size(), cases.size());

    // With the server closed, a call fails as NetworkError.
    server.close();
    auto offline = run(api.list(token));
    ASSERT_FALSE(offline.has_value());
    EXPECT_TRUE(offline.error().is<NetworkError>());
}

TEST_F(ReviewAPITest, ActionsAndTheGeneralRequest)
{
    const QUuid id = newUuid();
    reviews.serve(id);
    ASSERT_TRUE(run(api.action(QStringLiteral("retry"), id, token)).has_value());
    // An action is sent as a JSON body naming it.
    EXPECT_EQ(server.requests().last().jsonBody(), (QJsonObject {{"action", "retry"}}));
    // The general request with an explicit method and body is recorded as an action too, after the
    // first one.
    ASSERT_TRUE(
        run(api.request(ReviewAPI::path(id), token, "PATCH", encodeJson(QJsonObject {{"action", "read"}}).value()))
            .has_value());
    EXPECT_EQ(reviews.actions(id), (QStringList {"retry", "read"}));

    reviews.setState(id, state(id, "running").toJson());
    // A GET through the general request sends no body and returns the raw reply for the caller to
    // parse.
    auto reply = run(api.request(ReviewAPI::path(id), token, "GET"));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(ReviewState::fromJson(parseJson(reply->body).value()).value(), state(id, "running"));
    EXPECT_TRUE(server.requests().last().body.isEmpty());

    // A plain http base URL is refused as NetworkError.
    ReviewAPI insecure(QStringLiteral("http://example.com"));
    auto refused = run(insecure.list(token));
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().is<NetworkError>());
}

} // namespace review_api_test
