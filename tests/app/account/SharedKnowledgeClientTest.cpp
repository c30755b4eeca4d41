/*
 * Tests the client that sends a shared knowledge search to a service and turns the reply into hits
 * plus a diagnostic text. A fake HTTP server with a fake search service records each request and
 * serves scripted replies, failures or delays. A manual clock drives both the cache lifetime and
 * the lookup's time limit. The tests cover what a request contains, inputs that send nothing, the
 * cache key and its five-minute expiry, replies that must be refused, transport failures, and the
 * 1500 ms limit. They also cover identical lookups sharing one request, clearing the client, and
 * destroying it mid-lookup. Each failure checked leaves the hits empty, with a detail text ending
 * in "Private retrieval continues."
 */
#include "app/account/SharedKnowledgeClient.h"

#include "core/async/ManualClock.h"
#include "core/knowledge/SharedQuery.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"
#include "support/FakeSharedKnowledgeService.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace shared_knowledge_client_test {

// A failed lookup's detail starts with this prefix and ends with the continues suffix on the next
// line. Between them come the error text and the elapsed milliseconds, as in "Shared search
// unavailable: Cancelled. (0 ms). Private retrieval continues."
const QString unavailable = QStringLiteral("Shared search unavailable: ");
const QString continues = QStringLiteral(" ms). Private retrieval continues.");

CloudCredential credentialOf(const QUuid &user, const QString &token = QStringLiteral("tok-1"))
{
    // The credential has no email. The token can be chosen per call, so another user's requests
    // can be told apart by their bearer header.
    return CloudCredential {token, QStringLiteral("refresh"), 1'900'000'000, CloudUser {user, std::nullopt}};
}

SharedKnowledgeHit hit(int n, double score = 0.5)
{
    return FakeSharedKnowledgeService::hit(n, score);
}

// Both lookups, run side by side.
QCoro::Task<std::pair<SharedLookup, SharedLookup>> both(QCoro::Task<SharedLookup> a, QCoro::Task<SharedLookup> b)
{
    // Both tasks already started when they were created, so the two requests overlap. Awaiting in
    // order only collects the results.
    SharedLookup first = co_await std::move(a);
    SharedLookup second = co_await std::move(b);
    co_return std::pair {std::move(first), std::move(second)};
}

class SharedKnowledgeClientTest : public ::testing::Test
{
protected:
    SharedLookup run(QCoro::Task<SharedLookup> task)
    {
        // runTask is empty when the task does not finish. The test is then marked failed and
        // carries on with an empty lookup rather than crashing.
        auto result = runTask(std::move(task));
        EXPECT_TRUE(result.has_value()) << "the lookup did not finish";
        return result.value_or(SharedLookup {});
    }

    QCoro::Task<SharedLookup> search(const QString &query, const QString &context = QString(),
        const QStringList &scopes = {}, const QString &policy = QStringLiteral("mixed"),
        const QString &fingerprint = QString())
    {
        // Every call uses the fixture's credential. Tests that need no account or another user
        // call client->search directly.
        return client->search(query, context, credential, scopes, policy, fingerprint);
    }

    // Counts the search requests the fake service has received so far.
    qsizetype sent() const { return shared.searches().size(); }

    FakeHttpServer server;
    FakeSharedKnowledgeService shared {server};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The tests drive the lookup's time limit by the clock.
    std::unique_ptr<SharedKnowledgeClient> client
        = std::make_unique<SharedKnowledgeClient>(SharedKnowledgeClient::Session {server.baseUrl(), clock});
    // A fresh user per test, so cache keys from other tests cannot match.
    QUuid user = newUuid();
    std::optional<CloudCredential> credential = credentialOf(user);
};

TEST_F(SharedKnowledgeClientTest, SendsOnlyTheKeywordLinesAndTheBearerToken)
{
    // Two hits selected out of a candidate count of 4; the detail must report both numbers.
    SharedSearchResponse reply({hit(1, 1), hit(2, 0.25)}, 4);
    reply.candidates = QList<SharedCandidate> {{"c1", "Leader election", "Distributed", "v9", 0.5, 3}};
    shared.setReply(reply);
    shared.requireToken(QStringLiteral("tok-1"));

    // What the live session hands over: keyword lines of the question and the job, never the
    // transcript, the screen text or the strategy's fingerprint.
    const QString question
        = QStringLiteral("So, um, tell me about how you'd design a rate limiter for our API? ").repeated(200);
    const QString job
        = QStringLiteral("Staff Engineer") + u' ' + QStringLiteral("Own the payments platform. ").repeated(300);
    // The question repeats 200 times, yet its keyword line is the six words once. This is how the
    // request stays small.
    const QString query = SharedQuery::keywords(question);
    const QString context = SharedQuery::keywords(job);
    ASSERT_EQ(query, QStringLiteral("so um design rate limiter api"));
    const QString fingerprint = QStringLiteral("fingerprint-7f3a");
    const QStringList scopes {QStringLiteral("system_design"), QStringLiteral("company:acme")};

    // A fingerprint is passed in, and it must appear nowhere in the request.
    const SharedLookup lookup = run(search(query, context, scopes, QStringLiteral("system_design"), fingerprint));
    EXPECT_EQ(lookup.hits, reply.hits);
    // Expected layout: the query; counts with elapsed time (0 ms, since the manual clock never
    // moved); each candidate; then each selected hit's citation, score and excerpt, separated by
    // blank lines.
    EXPECT_EQ(lookup.detail,
        QStringLiteral("Query: so um design rate limiter api\nCandidates: 4 · selected: 2 · 0 ms\nCandidates:\n"
                       "c1 · Distributed / Leader election · version v9 · score 0.5 · coverage 3\nSelected:\n")
            + hit(1).citation() + QStringLiteral("\nScore: 1.0\nExcerpt 1\n\n") + hit(2).citation()
            + QStringLiteral("\nScore: 0.25\nExcerpt 2"));

    ASSERT_EQ(sent(), 1);
    const RecordedRequest request = shared.searches().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, QStringLiteral("/api/knowledge/search"));
    EXPECT_FALSE(request.hasQuery);
    // The credential's access token is sent as a bearer token.
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const QJsonObject body = request.jsonBody();
    const QStringList keys = body.keys();
    // The body has exactly these four keys. The policy goes out as questionType, and the
    // fingerprint has no field at all.
    EXPECT_EQ(QSet<QString>(keys.cbegin(), keys.cend()),
        (QSet<QString> {"query", "context", "preferredScopes", "questionType"}));
    EXPECT_EQ(body.value("query"), query);
    EXPECT_EQ(body.value("context"), context);
    EXPECT_EQ(body.value("preferredScopes"), (QJsonArray {"system_design", "company:acme"}));
    EXPECT_EQ(body.value("questionType"), QStringLiteral("system_design"));
    // Despite inputs thousands of characters long, the body stays under 600 bytes, since only the
    // keyword lines are sent.
    EXPECT_LT(request.body.size(), 600);
    // No header carries the fingerprint or any query word.
    for (const auto &[name, value] : request.headers) {
        EXPECT_FALSE(value.contains("fingerprint")) << name.constData();
        EXPECT_FALSE(value.contains("limiter")) << name.constData();
    }
    EXPECT_FALSE(request.body.contains("fingerprint"));
}

TEST_F(SharedKnowledgeClientTest, DiagnosticTextOfRepliesWithoutCandidatesOrHits)
{
    shared.setReply(SharedSearchResponse());
    // With no candidates and no hits, both section headings still appear, each with nothing under
    // it.
    EXPECT_EQ(run(search(QStringLiteral("raft"))).detail,
        QStringLiteral("Query: raft\nCandidates: 0 · selected: 0 · 0 ms\nCandidates:\n\nSelected:\n"));
}

TEST_F(SharedKnowledgeClientTest, NoRequestWithoutAccountOrSearchTerms)
{
    // Without a credential the client answers at once with a fixed reason and sends nothing.
    EXPECT_EQ(run(client->search("raft", "", std::nullopt, {}, "mixed", "")),
        (SharedLookup {{}, QStringLiteral("No usable account session · private retrieval continues")}));
    // An empty query likewise ends without a request.
    EXPECT_EQ(run(search(QString())), (SharedLookup {{}, QStringLiteral("No search terms")}));
    EXPECT_EQ(sent(), 0);
    // Spaces are search terms as far as the client is concerned.
    shared.setReply(SharedSearchResponse({hit(1)}));
    // A query of three spaces is sent and returns the scripted hit.
    EXPECT_EQ(run(search(QStringLiteral("   "))).hits, QList<SharedKnowledgeHit> {hit(1)});
    EXPECT_EQ(sent(), 1);
}

TEST_F(SharedKnowledgeClientTest, AcceptedRepliesAreCachedForFiveMinutesUnderTheWholeKey)
{
    shared.setReply(SharedSearchResponse({hit(1)}, 2));
    const QStringList scopes {QStringLiteral("b"), QStringLiteral("a")};
    const SharedLookup first = run(search("raft", "infra", scopes, "knowledge", "fp"));
    ASSERT_EQ(sent(), 1);

    // 299.9 s after the first reply was stored, the entry is still within its five minutes.
    clock->advance(299'900ms);
    // Scopes in another order make the same key.
    const SharedLookup cached = run(search("raft", "infra", {"a", "b"}, "knowledge", "fp"));
    EXPECT_EQ(cached.hits, first.hits);
    // A cache hit's detail gets the "Cache hit · " prefix, and it has no counts line.
    EXPECT_TRUE(cached.detail.startsWith(QStringLiteral("Cache hit · Query: raft\nCandidates:\n\nSelected:\n")))
        << cached.detail.toStdString();
    EXPECT_EQ(sent(), 1);

    struct Case {
        const char *name;
        QString query, context;
        QStringList scopes;
        QString policy, fingerprint;
        std::optional<CloudCredential> credential;
    };
    const std::optional<CloudCredential> other = credentialOf(newUuid(), QStringLiteral("tok-2"));
    // Each case differs from the cached lookup in one part of the key, so each must miss the cache
    // and send its own request.
    const Case differing[] = {
        {"another user", "raft", "infra", scopes, "knowledge", "fp", other},
        {"another query", "paxos", "infra", scopes, "knowledge", "fp", credential},
        {"another context", "raft", "", scopes, "knowledge", "fp", credential},
        {"another fingerprint", "raft", "infra", scopes, "knowledge", "fp2", credential},
        {"another policy", "raft", "infra", scopes, "coding", "fp", credential},
        // Parts that would run together without their lengths still make different keys.
        {"scope a, policy bc", "q", "", {"a"}, "bc", "", credential},
        {"scope ab, policy c", "q", "", {"ab"}, "c", "", credential},
        {"scopes a,b", "q", "", {"a,b"}, "c", "", credential},
        {"scopes a and b", "q", "", {"a", "b"}, "c", "", credential},
    };
    // One request came before the loop, and each case adds one more.
    qsizetype expected = 1;
    for (const Case &c : differing) {
        SCOPED_TRACE(c.name);
        const SharedLookup lookup
            = run(client->search(c.query, c.context, c.credential, c.scopes, c.policy, c.fingerprint));
        // A fresh request's detail begins with "Query: ", not the cache-hit prefix.
        EXPECT_TRUE(lookup.detail.startsWith(QStringLiteral("Query: "))) << lookup.detail.toStdString();
        EXPECT_EQ(sent(), ++expected);
    }
    // The first differing case used the other user's credential, and its request carried that
    // user's token.
    EXPECT_EQ(shared.searches().at(1).header("Authorization"), "Bearer tok-2");

    // Three hundred seconds after the store the entry is gone.
    clock->advance(100ms);
    // The loop did not advance the clock, so this is 299.9 + 0.1 = 300 s after the store. The
    // entry has expired and a new request goes out.
    EXPECT_TRUE(run(search("raft", "infra", scopes, "knowledge", "fp")).detail.startsWith(QStringLiteral("Query: ")));
    EXPECT_EQ(sent(), expected + 1);
}

TEST_F(SharedKnowledgeClientTest, UnusableRepliesGiveNoHitsAndAreNotCached)
{
    // Seven hits is more than the client accepts, so the reply is refused with 502.
    QJsonArray seven;
    for (int n = 1; n <= 7; ++n)
        seven.append(hit(n).toJson());
    auto emptyBody = hit(1);
    emptyBody.body.clear();
    auto badId = hit(1);
    badId.id = QStringLiteral("hit-1");
    // Valid JSON padded with spaces to exactly the limit, and one byte over it.
    const QByteArray smallReply = R"({"hits":[]})";
    // Padding with spaces keeps the JSON valid at exactly maxReplyBytes; one more byte goes over
    // the limit.
    const QByteArray atLimit = smallReply + QByteArray(SharedSearchResponse::maxReplyBytes - smallReply.size(), ' ');

    struct Case {
        const char *name;
        FakeHttpReply reply;
        QString message; // empty: a decoding failure, whose wording is the decoder's
    };
    // Refusals reuse the generic cloud error text. It carries the HTTP code, or 502 for a reply
    // that decoded but broke a rule about its hits.
    const QString refused = QStringLiteral("The cloud request failed (%1). Local changes are kept; sync will retry.");
    // Only a plain 200 with a well-formed, size-limited body and valid hits is accepted. A 401
    // here gives the generic refusal, not the session-expired wording.
    const Case cases[] = {
        {"server error", FakeHttpReply::json(500, QJsonObject {{"error", "boom"}}), refused.arg(500)},
        {"unauthorized is only refused", FakeHttpReply::json(401, QJsonObject()), refused.arg(401)},
        {"rate limited", FakeHttpReply::json(429, QJsonObject()),
            QStringLiteral("Too many requests. Please wait before trying again.")},
        {"success other than 200", FakeHttpReply::json(201, SharedSearchResponse({hit(1)}).toJson()), refused.arg(201)},
        {"no content", FakeHttpReply::text(204, QByteArray()), refused.arg(204)},
        {"not JSON", FakeHttpReply::text(200, "<html>busy</html>", "text/html"), QString()},
        {"cut JSON", FakeHttpReply::text(200, R"({"hits":[{"id":)"), QString()},
        {"a list instead of an object", FakeHttpReply::text(200, "[]", "application/json"), QString()},
        {"null", FakeHttpReply::text(200, "null", "application/json"), QString()},
        {"no hits member", FakeHttpReply::json(200, QJsonObject {{"candidateCount", 3}}), QString()},
        {"a hit missing its score", FakeHttpReply::text(200, R"({"hits":[{"id":"x"}]})"), QString()},
        {"seven hits", FakeHttpReply::json(200, QJsonObject {{"hits", seven}}), refused.arg(502)},
        {"a hit with an empty body", FakeHttpReply::json(200, SharedSearchResponse({emptyBody}).toJson()),
            refused.arg(502)},
        {"a hit id that is no UUID", FakeHttpReply::json(200, SharedSearchResponse({badId}).toJson()),
            refused.arg(502)},
        {"repeated hit ids", FakeHttpReply::json(200, SharedSearchResponse({hit(1), hit(1)}).toJson()),
            refused.arg(502)},
        {"a body one byte over the limit", FakeHttpReply::text(200, atLimit + ' ', "application/json"),
            refused.arg(200)},
        {"an error body over the limit", FakeHttpReply::text(503, atLimit + ' ', "application/json"), refused.arg(503)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = sent();
        // fail() scripts this reply for the next request.
        shared.fail(c.reply);
        const SharedLookup lookup = run(search(QStringLiteral("raft")));
        EXPECT_TRUE(lookup.hits.isEmpty());
        if (!c.message.isEmpty()) {
            // When the message is known, the whole detail must match it, with 0 ms elapsed because
            // the manual clock does not move.
            EXPECT_EQ(lookup.detail, unavailable + c.message + QStringLiteral(" (0") + continues);
        }
        EXPECT_TRUE(lookup.detail.startsWith(unavailable)) << lookup.detail.toStdString();
        EXPECT_TRUE(lookup.detail.endsWith(continues)) << lookup.detail.toStdString();
        // Each case sends exactly one request and gives up on the reply without retrying.
        EXPECT_EQ(sent(), before + 1);
    }

    // Nothing was cached: the next lookup asks again and takes a good reply.
    shared.fail(FakeHttpReply::text(200, atLimit, "application/json"));
    const SharedLookup exact = run(search(QStringLiteral("raft")));
    EXPECT_TRUE(exact.detail.startsWith(QStringLiteral("Query: raft\n"))) << exact.detail.toStdString();
}

TEST_F(SharedKnowledgeClientTest, TransportFailuresGiveNoHits)
{
    // The reply is cut off after 10 bytes, so the transfer fails partway through the body.
    shared.fail(FakeHttpReply::json(200, SharedSearchResponse({hit(1)}).toJson()).droppingAfter(10));
    const SharedLookup truncated = run(search(QStringLiteral("raft")));
    EXPECT_TRUE(truncated.hits.isEmpty());
    EXPECT_TRUE(truncated.detail.startsWith(unavailable)) << truncated.detail.toStdString();

    // With the server closed the connection fails, and the lookup still ends normally without
    // hits.
    server.close();
    const SharedLookup refused = run(search(QStringLiteral("paxos")));
    EXPECT_TRUE(refused.hits.isEmpty());
    EXPECT_TRUE(refused.detail.startsWith(unavailable)) << refused.detail.toStdString();
    EXPECT_TRUE(refused.detail.endsWith(continues)) << refused.detail.toStdString();
}

TEST_F(SharedKnowledgeClientTest, ALateServiceMeetsTheTimeLimit)
{
    shared.setReply(SharedSearchResponse({hit(1)}));
    // The scripted delay is far beyond the limit, so only the time limit can end the lookup.
    shared.setDelay(5s);
    auto task = search(QStringLiteral("raft"));
    // Waiting until the request reaches the server makes sure the lookup has started before the
    // clock moves.
    ASSERT_TRUE(server.waitForRequests(1));
    // At 1499 ms the limit has not passed. Processing events gives any early timer a chance to end
    // the lookup before its time.
    clock->advance(1499ms);
    processEventsFor(20ms);
    // One more millisecond reaches 1500 ms, and the lookup ends with the timeout text and 1500 as
    // its elapsed time.
    clock->advance(1ms);
    const SharedLookup late = run(std::move(task));
    EXPECT_EQ(late,
        (SharedLookup {{},
            unavailable + DeadlineError::timedOut(QStringLiteral("Shared search")).description()
                + QStringLiteral(" (1500") + continues}));
}

// Lookups timed by the real clock with the session as the app builds it: whatever the
// timers' slack, a service that answers long after the limit always reads as the limit.
TEST_F(SharedKnowledgeClientTest, EveryLookupOutlastingTheLimitReadsTheLimitsText)
{
    shared.setReply(SharedSearchResponse({hit(1)}));
    shared.setDelay(3s);
    // No clock is given, so this session times lookups by the real clock.
    SharedKnowledgeClient live(SharedKnowledgeClient::Session {.serviceBaseUrl = server.baseUrl()});
    const QStringList queries {"raft", "paxos", "gossip", "quorum", "sharding", "leases", "fencing", "vector clocks"};
    // Started apart over half a second, so their timers fall at different points of the
    // grid that coarse timers snap to.
    std::vector<QCoro::Task<SharedLookup>> lookups;
    // Eight lookups started 63 ms apart, about half a second in all.
    for (const QString &query : queries) {
        lookups.push_back(live.search(query, QString(), credential, {}, QStringLiteral("mixed"), QString()));
        processEventsFor(63ms);
    }
    auto finishing = [](std::vector<QCoro::Task<SharedLookup>> tasks) -> QCoro::Task<QList<SharedLookup>> {
        QList<SharedLookup> ended;
        for (auto &task : tasks)
            ended.append(co_await std::move(task));
        co_return ended;
    }(std::move(lookups));
    // Twenty seconds bounds the whole run, far beyond the 3 s delay.
    const std::optional<QList<SharedLookup>> ended = runTask(std::move(finishing), 20s);
    ASSERT_TRUE(ended.has_value()) << "the lookups did not end";
    ASSERT_EQ(ended->size(), queries.size());
    const QString timedOut = DeadlineError::timedOut(QStringLiteral("Shared search")).description();
    static const QRegularExpression milliseconds(QStringLiteral(R"(\((\d+) ms\)\. Private retrieval continues\.$)"));
    for (qsizetype i = 0; i < ended->size(); ++i) {
        const SharedLookup &lookup = ended->at(i);
        // The elapsed time is the one part that the clock decides; the rest is fixed.
        const QRegularExpressionMatch match = milliseconds.match(lookup.detail);
        const QString elapsed = match.hasMatch() ? match.captured(1) : QStringLiteral("?");
        EXPECT_EQ(lookup.detail, unavailable + timedOut + QStringLiteral(" (") + elapsed + continues)
            << queries.at(i).toStdString();
        EXPECT_TRUE(lookup.hits.isEmpty());
        // Whatever the timers' slack, no lookup reports less than 1500 ms.
        EXPECT_GE(elapsed.toLongLong(), 1500) << lookup.detail.toStdString();
    }
}

TEST_F(SharedKnowledgeClientTest, OverlappingIdenticalLookupsShareOneRequest)
{
    shared.setReply(SharedSearchResponse({hit(1), hit(2)}, 5));
    shared.setDelay(150ms);
    // The two "raft" lookups overlap and share one request; "paxos" has its own.
    auto first = search(QStringLiteral("raft"));
    auto second = search(QStringLiteral("raft"));
    auto other = search(QStringLiteral("paxos"));
    const auto pair = runTask(both(std::move(first), std::move(second)));
    ASSERT_TRUE(pair.has_value());
    // The joined lookup gets the very same result, detail included.
    EXPECT_EQ(pair->first, pair->second);
    EXPECT_EQ(pair->first.hits.size(), 2);
    EXPECT_TRUE(pair->first.detail.startsWith(QStringLiteral("Query: raft\n")));
    EXPECT_EQ(run(std::move(other)).hits.size(), 2);
    // Two request bodies in total: one for raft, one for paxos.
    EXPECT_EQ(shared.bodies().size(), 2);

    // Once finished, the lookup is no longer joined: the next one is a cache hit.
    EXPECT_TRUE(run(search(QStringLiteral("raft"))).detail.startsWith(QStringLiteral("Cache hit · ")));
    // The repeat was served from the cache without a third request.
    EXPECT_EQ(sent(), 2);
}

TEST_F(SharedKnowledgeClientTest, ClearEndsLookupsInFlightAndForgetsTheCache)
{
    shared.setReply(SharedSearchResponse({hit(1)}));
    // This reply is cached before clear runs.
    EXPECT_EQ(run(search(QStringLiteral("cached"))).hits.size(), 1);

    // The delay keeps the following lookups in flight while clear runs.
    shared.setDelay(300ms);
    auto first = search(QStringLiteral("raft"));
    auto joined = search(QStringLiteral("raft"));
    // Two requests in all: the earlier "cached" one and the single shared "raft" one.
    ASSERT_TRUE(server.waitForRequests(2));
    client->clear();
    const auto ended = runTask(both(std::move(first), std::move(joined)));
    ASSERT_TRUE(ended.has_value());
    for (const SharedLookup &lookup : {ended->first, ended->second}) {
        EXPECT_TRUE(lookup.hits.isEmpty());
        // Either text is accepted. Because the two lookups are joined, they must end with the same
        // one.
        EXPECT_TRUE(lookup.detail == QStringLiteral("Discarded after cancellation or account change")
            || lookup.detail == unavailable + QStringLiteral("Cancelled. (0") + continues)
            << lookup.detail.toStdString();
    }
    EXPECT_EQ(ended->first, ended->second);

    // Neither the cancelled reply nor the earlier one is served from the cache.
    shared.setDelay(0ms);
    // Both lookups send again, bringing the count from two to four.
    EXPECT_TRUE(run(search(QStringLiteral("raft"))).detail.startsWith(QStringLiteral("Query: raft\n")));
    EXPECT_TRUE(run(search(QStringLiteral("cached"))).detail.startsWith(QStringLiteral("Query: cached\n")));
    EXPECT_EQ(sent(), 4);
}

TEST_F(SharedKnowledgeClientTest, ALookupOutlivingItsClientEndsWithoutHits)
{
    shared.setReply(SharedSearchResponse({hit(1)}));
    shared.setDelay(200ms);
    auto task = search(QStringLiteral("raft"));
    ASSERT_TRUE(server.waitForRequests(1));
    // The client is destroyed while its request is still pending; the lookup must still finish,
    // and with no hits.
    client.reset();
    const SharedLookup lookup = run(std::move(task));
    EXPECT_TRUE(lookup.hits.isEmpty());
}

} // namespace shared_knowledge_client_test
