/*
 * Exercises the cloud client against an in-process HTTP server and the FakeBackend registered on
 * it: fixed headers and the mapping of statuses to errors, sign-in and token refresh, keyset-paged
 * knowledge reads, stamp-guarded knowledge writes, incremental conversation downloads with batched
 * analysis lookups, size limits when saving conversations, the library procedures and the
 * model-preferences service. Each test gets a fresh fixture holding two users, an access token for
 * alice and a manual clock. Calls are coroutines driven to completion by run(), and most checks
 * look both at the returned result and at the requests the server recorded.
 */
#include "app/account/CloudAPI.h"
#include "app/account/ModelPreferencesAPI.h"
#include "core/async/ManualClock.h"

#include "support/AsyncTest.h"
#include "support/FakeBackend.h"
#include "support/FakeHttpServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;

namespace brivane {
// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the brivane
// namespace; a failed assertion on an error then prints its description instead of raw bytes.
template <class... Es> void PrintTo(const AnyError<Es...> &error, std::ostream *out)
{
    *out << error.description().toStdString();
}
} // namespace brivane

namespace cloud_api_test {

const QUuid alice = parseUuid(u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D").value();
const QUuid bob = parseUuid(u"FFEEDDCC-BBAA-4998-8776-655443322110").value();
// alice in the lower-case form that the expected query filters use, whereas request bodies carry
// ids in upper case through uuidUpper.
const QString aliceLower = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_qs;

// Builds a UUID whose last group is n in decimal, zero-padded to 12 digits: 7 gives
// 00000000-0000-4000-8000-000000000007. Zero-padding makes these ids sort in the order of n, which
// the id-ordered paging checks rely on.
QUuid numbered(int n)
{
    return parseUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

// Drives the coroutine for up to 20 seconds; a call that has not ended by then throws, so a hung
// call fails the test instead of returning an empty result that would be read as a value.
template <class T> T run(QCoro::Task<T> task)
{
    auto result = runTask(std::move(task), std::chrono::seconds(20));
    if (!result)
        throw std::runtime_error("the call did not end");
    return std::move(*result);
}

// The error of a failed call, as text, so table tests compare one thing.
template <class T> QString failureText(const CloudResult<T> &result)
{
    // Success becomes the literal "ok", so a table row that expected a failure shows "ok" in the
    // mismatch message.
    return result ? QStringLiteral("ok") : result.error().description();
}

// Knowledge row n as the backend stores it, with a lower-case id; the paging test later drops its
// category to get a row that cannot be decoded.
QJsonObject knowledgeRow(int n)
{
    return QJsonObject {{u"id"_qs, uuidLower(numbered(n))}, {u"title"_qs, QStringLiteral("Row %1").arg(n)},
        {u"body"_qs, u"Body"_qs}, {u"category"_qs, u"story"_qs}, {u"updated_at"_qs, u"2024-06-01T10:00:00.5+00:00"_qs}};
}

// A complete conversation record with no analysis set, so saving it takes the plain insert path
// instead of the analysis procedure.
CloudInterview interview(int n)
{
    CloudInterview record;
    record.id = numbered(n);
    record.title = QStringLiteral("Conversation %1").arg(n);
    record.company = u"Acme"_qs;
    record.role = u"Engineer"_qs;
    record.interviewed_on = u"2025-01-01"_qs;
    record.import_hash = QString(64, u'0');
    record.content.screenText = u"screen"_qs;
    record.last_event_seconds = 12.5;
    return record;
}

// One insight run whose question is padding characters long, which lets a test push the encoded
// analysis past a size limit; without padding every call builds an equal value, so results can be
// compared with a fresh analysis().
SessionAnalysis analysis(qsizetype padding = 0)
{
    SessionAnalysis a;
    InsightRun run;
    run.id = numbered(900);
    run.questionID = numbered(901);
    run.question = QString(padding, u'q');
    a.runs = {run};
    a.performance_report.total = 1;
    return a;
}

// Members are built in declaration order: the clock, then the server, then the backend registered
// on that server, then api, whose config() reads the server's URL and the clock. Moving api above
// any of them would read members that are not built yet.
class CloudAPITest : public ::testing::Test
{
protected:
    CloudAPITest()
    {
        backend.addUser(alice, u"alice@example.com"_qs, u"pa+ss word"_qs);
        backend.addUser(bob, u"bob@example.com"_qs, u"secret"_qs, false);
        // Only alice holds a token, so every authenticated call below acts as alice unless a test
        // signs in as someone else.
        token = backend.issueAccessToken(alice);
    }

    CloudAPI::Config config()
    {
        // The API key is the one FakeBackend checks, and the wall clock is the manual clock, so
        // expiries computed from it are exact.
        return {server.baseUrl(), QString::fromLatin1(FakeBackend::apiKey), clock->wallClock()};
    }

    // Noon plus 250 ms UTC; the quarter second means an expiry computed from expires_in only
    // matches when milliseconds are kept.
    std::shared_ptr<ManualClock> clock
        = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0, 250), Qt::UTC));
    FakeHttpServer server;
    FakeBackend backend {server};
    CloudAPI api {config()};
    QString token;
};

TEST_F(CloudAPITest, RequestSetsFixedHeadersAndMapsStatuses)
{
    // No token: no Authorization header, but the key and the content type; no "?" without a query.
    const auto anonymous = run(api.request(
        u"rest/v1/rpc/private_library_structure"_qs, "POST", {}, std::nullopt, QByteArray("{}"), std::nullopt));
    // Without a token the backend refuses the call, and the client reports that refusal as an
    // expired session.
    EXPECT_EQ(failureText(anonymous), CloudError::sessionExpired().description());
    const RecordedRequest &sent = server.requests().constLast();
    EXPECT_FALSE(sent.header("Authorization").has_value());
    EXPECT_EQ(sent.header("apikey"), QByteArray(FakeBackend::apiKey));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    EXPECT_FALSE(sent.hasQuery);
    EXPECT_FALSE(sent.header("Prefer").has_value());

    // Sign-out's call: 204 with no body is success with empty bytes.
    const auto logout = run(
        api.request(u"auth/v1/logout"_qs, "POST", {{u"scope"_qs, u"local"_qs}}, token, std::nullopt, std::nullopt));
    ASSERT_TRUE(logout.has_value()) << logout.error().description().toStdString();
    EXPECT_TRUE(logout->bytes.isEmpty());
    EXPECT_EQ(server.requests().constLast().rawQuery, QByteArray("scope=local"));
    EXPECT_EQ(server.requests().constLast().header("Authorization"), "Bearer " + token.toUtf8());

    // The client turns each status into exactly one error: 401 alone means an expired session, 409
    // a conflict, and every other listed status, server errors included, a rejection that carries
    // the code.
    const std::pair<int, CloudError> statuses[] = {
        {400, CloudError::rejected(400)},
        {401, CloudError::sessionExpired()},
        {403, CloudError::rejected(403)},
        {409, CloudError::conflict()},
        {429, CloudError::rejected(429)},
        {500, CloudError::rejected(500)},
    };
    for (const auto &[status, error] : statuses) {
        server.enqueue(
            "GET", u"/rest/v1/anything"_qs, FakeHttpReply::json(status, QJsonObject {{u"message"_qs, u"x"_qs}}));
        // The query parameters are given out of alphabetical order on purpose; after the loop the
        // recorded query must keep the order they were given in.
        const auto result = run(api.request(u"rest/v1/anything"_qs, "GET", {{u"b"_qs, u"2"_qs}, {u"a"_qs, u"1"_qs}},
            token, std::nullopt, u"return=representation"_qs));
        ASSERT_FALSE(result.has_value()) << status;
        EXPECT_EQ(result.error(), CloudFailure(error)) << status;
    }
    EXPECT_EQ(server.requests().constLast().rawQuery, QByteArray("b=2&a=1"));
    EXPECT_EQ(server.requests().constLast().header("Prefer"), QByteArray("return=representation"));
    // The rejection text shows the status and tells the user that local changes stay.
    EXPECT_EQ(CloudError::rejected(403).description(),
        u"The cloud request failed (403). Local changes are kept; sync will retry."_qs);
}

TEST_F(CloudAPITest, TransportFailuresPassThroughUnchanged)
{
    FakeHttpReply truncated = FakeHttpReply::json(200, QJsonArray {knowledgeRow(1), knowledgeRow(2)});
    // A valid two-row reply whose transfer stops after its first 20 bytes; the broken transfer has
    // to surface as a network error, not as a JSON error from the partial body.
    server.enqueue("GET", u"/rest/v1/knowledge_items"_qs, truncated.droppingAfter(20));
    const auto cut = run(api.knowledge(token, alice));
    ASSERT_FALSE(cut.has_value());
    EXPECT_TRUE(cut.error().is<NetworkError>()) << cut.error().description().toStdString();

    // A plain-http project URL that is not loopback is refused before anything is sent.
    const qsizetype before = server.requests().size();
    // The refusal comes from the client itself: the recorded request count stays the same.
    CloudAPI remote({u"http://backend.example.com"_qs, u"key"_qs, clock->wallClock()});
    const auto refused = run(remote.knowledge(token, alice));
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().is<NetworkError>());
    EXPECT_EQ(server.requests().size(), before);

    // Once the server is closed the connection itself fails, which is again a network error.
    server.close();
    const auto closed = run(api.libraryStructure(token));
    ASSERT_FALSE(closed.has_value());
    EXPECT_TRUE(closed.error().is<NetworkError>());
}

TEST_F(CloudAPITest, SignInSendsThePasswordGrantAndReadsTheExpiry)
{
    auto credential = run(api.signIn(u"alice@example.com"_qs, u"pa+ss word"_qs));
    ASSERT_TRUE(credential.has_value()) << credential.error().description().toStdString();
    EXPECT_EQ(credential->user.id, alice);
    EXPECT_EQ(credential->user.email, u"alice@example.com"_qs);
    EXPECT_EQ(credential->expires_at, 1'900'000'000.5); // the reply's own expiry wins over the clock
    EXPECT_FALSE(credential->access_token.isEmpty());

    // requestsTo filters the log by method and path, so constLast is this sign-in's call to the
    // token endpoint.
    const RecordedRequest sent = server.requestsTo("POST", u"/auth/v1/token"_qs).constLast();
    EXPECT_EQ(sent.rawQuery, QByteArray("grant_type=password"));
    EXPECT_FALSE(sent.header("Authorization").has_value());
    EXPECT_FALSE(sent.header("Prefer").has_value());
    // The plus sign and the space in the password must arrive unchanged in the JSON body, with no
    // form or URL escaping applied to them.
    EXPECT_EQ(
        sent.jsonBody(), (QJsonObject {{u"email"_qs, u"alice@example.com"_qs}, {u"password"_qs, u"pa+ss word"_qs}}));

    // Without "expires_at": now plus "expires_in", fractions kept.
    backend.replyExpiresAt.reset();
    // Worked example: the clock reads 12:00:00.250, so the epoch seconds end in .25; adding 3600.5
    // gives an expiry ending in .75, which only matches if neither fraction is dropped.
    backend.replyExpiresIn = 3600.5;
    credential = run(api.signIn(u"bob@example.com"_qs, u"secret"_qs));
    ASSERT_TRUE(credential.has_value());
    EXPECT_DOUBLE_EQ(credential->expires_at, clock->wallNow().toMSecsSinceEpoch() / 1000.0 + 3600.5);
    // bob's reply carries no email, and the credential's JSON must then leave the key out
    // altogether instead of writing null.
    EXPECT_FALSE(credential->user.email.has_value());
    EXPECT_FALSE(credential->toJson().value(u"user"_qs).toObject().contains(u"email"_qs));
}

TEST_F(CloudAPITest, SignInFailures)
{
    const auto wrong = run(api.signIn(u"alice@example.com"_qs, u"nope"_qs));
    EXPECT_EQ(
        failureText(wrong), u"Sign-in failed. Check your email/password and confirm your email on the website."_qs);

    struct Case {
        FakeHttpReply reply;
        QString expected;
    };
    const QJsonObject user {{u"id"_qs, aliceLower}, {u"email"_qs, QJsonValue::Null}};
    // A 401 means an expired session and a 429 a rejection; a 200 whose access token is empty
    // counts as an expired session as well.
    const Case cases[] = {
        {FakeHttpReply::json(401, QJsonObject {}), CloudError::sessionExpired().description()},
        {FakeHttpReply::json(429, QJsonObject {}), CloudError::rejected(429).description()},
        {FakeHttpReply::json(200,
             QJsonObject {{u"access_token"_qs, u""_qs}, {u"refresh_token"_qs, u"r"_qs}, {u"expires_in"_qs, 60},
                 {u"user"_qs, user}}),
            CloudError::sessionExpired().description()},
    };
    for (const Case &c : cases) {
        server.enqueue("POST", u"/auth/v1/token"_qs, c.reply);
        EXPECT_EQ(failureText(run(api.signIn(u"alice@example.com"_qs, u"pa+ss word"_qs))), c.expected);
    }

    // Replies that do not decode: the decoder's failure, passed through.
    for (const QJsonObject &reply : {QJsonObject {{u"access_token"_qs, u"a"_qs}, {u"refresh_token"_qs, u"r"_qs},
                                         {u"expires_at"_qs, 5}, {u"user"_qs, user}},
             QJsonObject {{u"access_token"_qs, u"a"_qs}, {u"refresh_token"_qs, u"r"_qs}, {u"expires_in"_qs, 5}}}) {
        server.enqueue("POST", u"/auth/v1/token"_qs, FakeHttpReply::json(200, reply));
        const auto result = run(api.signIn(u"alice@example.com"_qs, u"pa+ss word"_qs));
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(result.error().is<JsonError>()) << result.error().description().toStdString();
    }
}

TEST_F(CloudAPITest, RefreshTurnsRefusalsAndForeignSessionsIntoExpiry)
{
    auto signedIn = run(api.signIn(u"alice@example.com"_qs, u"pa+ss word"_qs)).value();
    auto renewed = run(api.refresh(signedIn));
    ASSERT_TRUE(renewed.has_value()) << renewed.error().description().toStdString();
    // Each refresh hands out a new refresh token, which the next check relies on.
    EXPECT_NE(renewed->refresh_token, signedIn.refresh_token);
    EXPECT_EQ(server.requests().constLast().rawQuery, QByteArray("grant_type=refresh_token"));
    EXPECT_EQ(server.requests().constLast().jsonBody(), (QJsonObject {{u"refresh_token"_qs, signedIn.refresh_token}}));

    // The old refresh token is spent: the backend answers 400, which is an expired session here.
    EXPECT_EQ(failureText(run(api.refresh(signedIn))), CloudError::sessionExpired().description());

    // On the token endpoint 401 and 403 both mean an expired session, whereas ordinary requests
    // map 403 to a rejection; 429 and 500 stay rejections here too.
    const std::pair<int, QString> statuses[]
        = {{403, CloudError::sessionExpired().description()}, {401, CloudError::sessionExpired().description()},
            {500, CloudError::rejected(500).description()}, {429, CloudError::rejected(429).description()}};
    for (const auto &[status, text] : statuses) {
        server.enqueue("POST", u"/auth/v1/token"_qs, FakeHttpReply::json(status, QJsonObject {}));
        EXPECT_EQ(failureText(run(api.refresh(*renewed))), text) << status;
    }

    backend.refreshAnswersFor = bob; // a 200 for somebody else
    // A successful refresh that belongs to another user must not replace alice's session, so it is
    // reported as an expired session.
    EXPECT_EQ(failureText(run(api.refresh(*renewed))), CloudError::sessionExpired().description());
}

TEST_F(CloudAPITest, KnowledgeIsReadInKeysetPages)
{
    // 49 rows fit in one page of 50; a short page ends the read, so a single request is expected.
    // bob's row checks that the user filter keeps it out.
    for (int n = 1; n <= 49; ++n)
        backend.addRow(u"knowledge_items"_qs, alice, knowledgeRow(n));
    backend.addRow(u"knowledge_items"_qs, bob, knowledgeRow(500));

    auto rows = run(api.knowledge(token, alice));
    ASSERT_TRUE(rows.has_value()) << rows.error().description().toStdString();
    EXPECT_EQ(rows->size(), 49);
    auto reads = server.requestsTo("GET", u"/rest/v1/knowledge_items"_qs);
    ASSERT_EQ(reads.size(), 1);
    // The query carries the user filter, every column with the star percent-encoded, ascending ids
    // and a page size of 50.
    EXPECT_EQ(reads[0].rawQuery, "user_id=eq." + aliceLower.toLatin1() + "&select=%2A&order=id.asc&limit=50");
    EXPECT_EQ(rows->first().id, numbered(1)); // lower-case ids read as the same UUID

    // With 50 rows the first page is full, so the client asks again after the last id it saw,
    // ...050. The empty second page ends the read, which makes three reads in the log together
    // with the earlier one.
    backend.addRow(u"knowledge_items"_qs, alice, knowledgeRow(50));
    rows = run(api.knowledge(token, alice));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 50);
    reads = server.requestsTo("GET", u"/rest/v1/knowledge_items"_qs);
    ASSERT_EQ(reads.size(), 3);
    EXPECT_EQ(reads[2].rawQuery,
        "user_id=eq." + aliceLower.toLatin1()
            + "&select=%2A&order=id.asc&limit=50&id=gt.00000000-0000-4000-8000-000000000050");

    // One undecodable row fails the whole download.
    QJsonObject broken = knowledgeRow(51);
    broken.remove(u"category"_qs);
    backend.addRow(u"knowledge_items"_qs, alice, broken);
    const auto failed = run(api.knowledge(token, alice));
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().is<JsonError>());

    // A cancelled caller sends nothing.
    const qsizetype before = server.requests().size();
    CancelToken cancel;
    // The token is cancelled before the call starts, so the client must fail with Cancelled
    // without sending anything.
    cancel.cancel();
    const auto cancelled = run(api.knowledge(token, alice, cancel));
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_TRUE(cancelled.error().is<Cancelled>());
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(CloudAPITest, KnowledgeWritesAreGuardedByTheStoredStamp)
{
    CloudKnowledge row;
    row.id = numbered(7);
    row.title = u"Story"_qs;
    row.body = u"Body"_qs;
    row.category = u"story"_qs;

    // The row has no updated_at yet, so the client inserts it with a POST and asks for the stored
    // row back, which brings the stamp.
    const auto created = run(api.saveKnowledge(row, token, alice));
    ASSERT_TRUE(created.has_value()) << created.error().description().toStdString();
    const RecordedRequest insert = server.requests().constLast();
    EXPECT_EQ(insert.method, QByteArray("POST"));
    EXPECT_FALSE(insert.hasQuery);
    EXPECT_EQ(insert.header("Prefer"), QByteArray("return=representation"));
    // The insert body carries upper-case ids, explicit nulls for every unset optional field and an
    // empty related_questions array.
    EXPECT_EQ(insert.jsonBody(),
        (QJsonObject {{u"id"_qs, u"00000000-0000-4000-8000-000000000007"_qs}, {u"user_id"_qs, uuidUpper(alice)},
            {u"title"_qs, u"Story"_qs}, {u"body"_qs, u"Body"_qs}, {u"category"_qs, u"story"_qs},
            {u"archived_at"_qs, QJsonValue::Null}, {u"section_id"_qs, QJsonValue::Null},
            {u"related_questions"_qs, QJsonArray()}, {u"kind"_qs, QJsonValue::Null}, {u"tags"_qs, QJsonValue::Null},
            {u"voice_preference"_qs, QJsonValue::Null}}));
    ASSERT_TRUE(created->updated_at.has_value());
    // The returned stamp carries its UTC offset, and the next save sends it back as its guard.
    EXPECT_TRUE(created->updated_at->contains(u'+'));

    CloudKnowledge edited = *created;
    edited.title = u"Edited"_qs;
    edited.section_id = numbered(8);
    const auto updated = run(api.saveKnowledge(edited, token, alice));
    ASSERT_TRUE(updated.has_value()) << updated.error().description().toStdString();
    EXPECT_EQ(updated->title, u"Edited"_qs);
    const RecordedRequest patch = server.requests().constLast();
    EXPECT_EQ(patch.method, QByteArray("PATCH"));
    // The update is filtered by user, by id and by the stamp last read, percent-encoded; the stamp
    // used is the one the backend returned, with microseconds.
    EXPECT_EQ(patch.rawQuery,
        "user_id=eq." + aliceLower.toLatin1()
            + "&id=eq.00000000-0000-4000-8000-000000000007"
              "&updated_at=eq.2025-01-01T09%3A00%3A00.000001%2B00%3A00");
    // id, user_id and updated_at stay in the filter and out of the body, so the update never
    // rewrites them.
    const QJsonObject patchBody = patch.jsonBody();
    EXPECT_FALSE(patchBody.contains(u"id"_qs));
    EXPECT_FALSE(patchBody.contains(u"user_id"_qs));
    EXPECT_FALSE(patchBody.contains(u"updated_at"_qs));
    EXPECT_EQ(patchBody.value(u"section_id"_qs).toString(), u"00000000-0000-4000-8000-000000000008"_qs);

    // The stamp has moved on: the guarded update matches nothing and comes back empty.
    const auto stale = run(api.saveKnowledge(edited, token, alice));
    // edited still holds the stamp from before the previous update, so the guarded filter matches
    // no row.
    EXPECT_EQ(failureText(stale), u"This item changed on another device. Sync again to merge safely."_qs);
}

TEST_F(CloudAPITest, InterviewsFetchOnlyWhatIsNotHeld)
{
    QList<CloudInterview> cached;
    // The backend holds conversations 1 to 50, and the cache starts as 1 to 5.
    for (int n = 1; n <= 50; ++n) {
        CloudInterview record = interview(n);
        QJsonObject row = record.toJson();
        if (n == 3) // a stored row that carries an analysis of its own, without an analysis row
            row.insert(u"analysis"_qs, analysis().toJson());
        backend.addRow(u"interview_sessions"_qs, alice, row);
        if (n <= 5)
            cached.append(record);
    }
    // Conversation 10 is the only one with a row in session_analysis.
    backend.addRow(u"session_analysis"_qs, alice,
        QJsonObject {{u"id"_qs, uuidLower(numbered(700))}, {u"session_id"_qs, uuidLower(numbered(10))},
            {u"payload"_qs, analysis().toJson()}});
    CloudInterview gone = interview(99); // held here, no longer on the backend
    cached.prepend(gone);
    // After the prepend the list is [99,1,2,3,4,5]; index 3 is conversation 3, so the cache
    // becomes [99,1,2,4,5].
    cached.removeAt(3); // 3 is fetched again

    const auto result = run(api.interviews(token, alice, cached));
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    ASSERT_EQ(result->size(), 50);
    QList<QUuid> ids;
    for (const CloudInterview &record : *result)
        ids.append(record.id);
    // Held records come first in cache order, without 99, which the backend no longer lists; the
    // fetched records follow them.
    EXPECT_EQ(ids.mid(0, 4), (QList<QUuid> {numbered(1), numbered(2), numbered(4), numbered(5)}));
    EXPECT_FALSE(ids.contains(numbered(99)));

    const auto find = [&](int n) {
        return *std::find_if(
            result->begin(), result->end(), [&](const CloudInterview &r) { return r.id == numbered(n); });
    };
    // An analysis stored inside the session row is ignored; only rows in session_analysis attach
    // an analysis.
    EXPECT_FALSE(find(3).analysis.has_value());
    ASSERT_TRUE(find(10).analysis.has_value());
    EXPECT_EQ(*find(10).analysis, analysis());

    // The id listing took two pages; 46 missing ids went in batches of 20, 20 and 6.
    const auto listings = server.requestsTo("GET", u"/rest/v1/interview_sessions"_qs);
    const auto analyses = server.requestsTo("GET", u"/rest/v1/session_analysis"_qs);
    // Five listings: two id pages, since 50 ids fill the first page of 50, then three batches. 50
    // listed minus the 4 held leaves 46 ids, sent as 20, 20 and 6.
    ASSERT_EQ(listings.size(), 5);
    EXPECT_TRUE(listings[0].rawQuery.contains("select=id&"));
    // One analysis lookup per batch.
    ASSERT_EQ(analyses.size(), 3);
    const QByteArray batch = listings[2].rawQuery;
    EXPECT_TRUE(batch.startsWith("user_id=eq." + aliceLower.toLatin1() + "&select=%2A&order=id.asc&limit=50&id=in.%28"))
        << batch.toStdString();
    // 20 ids in the first batch are separated by 19 encoded commas.
    EXPECT_EQ(batch.count("%2C"), 19);
    EXPECT_EQ(analyses[0].rawQuery.left(analyses[0].rawQuery.indexOf("&session_id=")),
        "user_id=eq." + aliceLower.toLatin1() + "&select=session_id%2Cpayload");
    // The analysis lookup asks for exactly the id list of the batch it accompanies.
    EXPECT_EQ(analyses[0].rawQuery.mid(analyses[0].rawQuery.indexOf("&session_id=") + 12),
        batch.mid(batch.indexOf("&id=") + 4));
    // The last batch has 6 ids and so 5 separators; the minus one discounts the comma inside
    // select=session_id%2Cpayload.
    EXPECT_EQ(analyses[2].rawQuery.count("%2C") - 1, 5);

    // Everything held: only the listing.
    const qsizetype before = server.requests().size();
    const auto again = run(api.interviews(token, alice, *result));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *result);
    // Only the two listing pages are sent; no batch and no analysis lookup is needed.
    EXPECT_EQ(server.requests().size(), before + 2);
    EXPECT_EQ(server.requestsTo("GET", u"/rest/v1/session_analysis"_qs).size(), 3);
}

TEST_F(CloudAPITest, SavingAConversationWithoutAnalysisInsertsTheRowOnce)
{
    CloudInterview record = interview(1);
    // A non-default content flag, so the comparison of the sent body also covers the content
    // fields.
    record.content.diagnosticOnly = true;
    ASSERT_TRUE(run(api.saveInterview(record, token, alice)).has_value());
    const RecordedRequest insert = server.requests().constLast();
    // The insert uses on_conflict=id and asks to ignore duplicates, so a second save of the same
    // id leaves the stored row as it was.
    EXPECT_EQ(insert.rawQuery, QByteArray("on_conflict=id"));
    EXPECT_EQ(insert.header("Prefer"), QByteArray("resolution=ignore-duplicates"));
    QJsonObject expected = record.toJson();
    expected.insert(u"user_id"_qs, uuidUpper(alice));
    EXPECT_EQ(insert.jsonBody(), expected);

    // A second insert of the same id is ignored: the stored row stays.
    CloudInterview changed = record;
    changed.title = u"Changed"_qs;
    ASSERT_TRUE(run(api.saveInterview(changed, token, alice)).has_value());
    ASSERT_EQ(backend.rows(u"interview_sessions"_qs, alice).size(), 1);
    EXPECT_EQ(backend.rows(u"interview_sessions"_qs, alice)[0].value(u"title"_qs).toString(), record.title);

    ASSERT_TRUE(run(api.deleteInterview(record.id, token, alice)).has_value());
    EXPECT_EQ(server.requests().constLast().method, QByteArray("DELETE"));
    // The delete is filtered by user and id, with both in lower case.
    EXPECT_EQ(server.requests().constLast().rawQuery,
        "user_id=eq." + aliceLower.toLatin1() + "&id=eq.00000000-0000-4000-8000-000000000001");
    EXPECT_TRUE(backend.rows(u"interview_sessions"_qs, alice).isEmpty());
}

TEST_F(CloudAPITest, ConversationSizeLimits)
{
    // Encoded size of the row as the plain insert sends it: user_id added, analysis removed.
    const auto rowBytes = [&](const CloudInterview &record) {
        QJsonObject row = record.toJson();
        row.insert(u"user_id"_qs, uuidUpper(alice));
        row.remove(u"analysis"_qs);
        return encodeJson(row).value().size();
    };
    CloudInterview exact = interview(1);
    // Pads the screen text until the row is exactly at the limit, which must still be accepted.
    exact.content.screenText += QString(CloudAPI::maxInterviewRowBytes - rowBytes(exact), u'a');
    ASSERT_EQ(rowBytes(exact), CloudAPI::maxInterviewRowBytes);
    EXPECT_TRUE(run(api.saveInterview(exact, token, alice)).has_value());

    const qsizetype sent = server.requests().size();
    // One more ASCII character adds one byte, which the client refuses as too large without
    // sending.
    CloudInterview over = exact;
    over.id = numbered(2);
    over.content.screenText += u'a';
    EXPECT_EQ(failureText(run(api.saveInterview(over, token, alice))), CloudError::tooLarge().description());
    EXPECT_EQ(server.requests().size(), sent);

    // With an analysis only the call's limits apply: a 4,000,000-byte row goes through.
    CloudInterview large = interview(3);
    // With an analysis set the save goes to the save_session_analysis procedure, which is held to
    // the call's limits and not to the plain row limit.
    large.content.screenText = QString(4'000'000 - rowBytes(interview(3)), u'b');
    large.analysis = analysis();
    ASSERT_TRUE(run(api.saveInterview(large, token, alice)).has_value());
    const RecordedRequest call = server.requests().constLast();
    EXPECT_EQ(call.path, u"/rest/v1/rpc/save_session_analysis"_qs);
    EXPECT_FALSE(call.hasQuery);
    EXPECT_FALSE(call.header("Prefer").has_value());
    const QJsonObject body = call.jsonBody();
    // The session and its analysis travel separately: p_session carries user_id and no analysis,
    // and p_analysis carries the analysis itself.
    EXPECT_FALSE(body.value(u"p_session"_qs).toObject().contains(u"analysis"_qs));
    EXPECT_EQ(body.value(u"p_session"_qs).toObject().value(u"user_id"_qs).toString(), uuidUpper(alice));
    EXPECT_EQ(SessionAnalysis::fromJson(body.value(u"p_analysis"_qs)).value(), analysis());
    EXPECT_EQ(backend.rows(u"session_analysis"_qs, alice).size(), 1);

    CloudInterview bigAnalysis = interview(4);
    // Question text alone of maxAnalysisBytes characters already exceeds the analysis limit once
    // the JSON wrapping is added.
    bigAnalysis.analysis = analysis(CloudAPI::maxAnalysisBytes);
    EXPECT_EQ(failureText(run(api.saveInterview(bigAnalysis, token, alice))), CloudError::tooLarge().description());
    CloudInterview bigCall = interview(5);
    bigCall.content.screenText = QString(5'000'000, u'c');
    bigCall.analysis = analysis(1'500'000);
    EXPECT_EQ(failureText(run(api.saveInterview(bigCall, token, alice))), CloudError::tooLarge().description());
    // Four saves were made since the count was taken, and only the 4,000,000-byte one reached the
    // server; each of the three refusals sent nothing.
    EXPECT_EQ(server.requests().size(), sent + 1);

    // A stale analysis version is refused by the backend.
    CloudInterview stale = interview(6);
    stale.analysis = analysis();
    backend.staleAnalyses.insert(stale.id);
    // The backend's refusal of a stale analysis version comes back as a conflict, the same error a
    // stale stamp gives.
    EXPECT_EQ(failureText(run(api.saveInterview(stale, token, alice))), CloudError::conflict().description());
}

TEST_F(CloudAPITest, LibraryProcedures)
{
    const auto empty = run(api.libraryStructure(token));
    ASSERT_TRUE(empty.has_value()) << empty.error().description().toStdString();
    // The outer optional is the call's result and the inner one the structure, which is present
    // and empty for a new user.
    ASSERT_TRUE(empty->has_value());
    EXPECT_EQ(**empty, LibraryStructure {});
    EXPECT_EQ(server.requests().constLast().body, QByteArray("{}"));
    EXPECT_EQ(server.requests().constLast().path, u"/rest/v1/rpc/private_library_structure"_qs);

    // Creating a node sends a null parent and a null expected version; a section names its
    // collection as parent_id.
    auto created = run(api.editLibrary(token, u"collection"_qs, numbered(1), u"Career"_qs, std::nullopt, std::nullopt));
    ASSERT_TRUE(created.has_value()) << created.error().description().toStdString();
    EXPECT_EQ(server.requests().constLast().jsonBody(),
        (QJsonObject {{u"node_type"_qs, u"collection"_qs}, {u"node_id"_qs, u"00000000-0000-4000-8000-000000000001"_qs},
            {u"node_title"_qs, u"Career"_qs}, {u"parent_id"_qs, QJsonValue::Null},
            {u"expected_version"_qs, QJsonValue::Null}}));
    created = run(api.editLibrary(token, u"section"_qs, numbered(2), u"Resumes"_qs, numbered(1), std::nullopt));
    ASSERT_TRUE(created.has_value());
    ASSERT_EQ(created->sections.size(), 1);
    EXPECT_EQ(created->sections[0].collection_id, numbered(1));
    EXPECT_EQ(server.requests().constLast().jsonBody().value(u"parent_id"_qs).toString(),
        u"00000000-0000-4000-8000-000000000001"_qs);

    // Renaming with an old version stamp is a conflict; with the current one it passes.
    const QString version = created->collections[0].updated_at;
    EXPECT_EQ(failureText(run(api.editLibrary(
                  token, u"collection"_qs, numbered(1), u"Jobs"_qs, std::nullopt, u"2000-01-01T00:00:00+00:00"_qs))),
        CloudError::conflict().description());
    const auto renamed = run(api.editLibrary(token, u"collection"_qs, numbered(1), u"Jobs"_qs, std::nullopt, version));
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->collections[0].title, u"Jobs"_qs);

    // The reorder sends the new order together with the order it expects to replace. An empty
    // expected order passes because nothing was ordered before; afterwards, expecting [9] while
    // [8,9] is stored is a conflict.
    const auto reordered = run(api.reorderLibrary(token, u"entry"_qs, std::nullopt, {numbered(8), numbered(9)}, {}));
    ASSERT_TRUE(reordered.has_value()) << reordered.error().description().toStdString();
    EXPECT_EQ(reordered->entry_order, (QList<QUuid> {numbered(8), numbered(9)}));
    EXPECT_EQ(server.requests().constLast().jsonBody(),
        (QJsonObject {{u"node_type"_qs, u"entry"_qs}, {u"parent_id"_qs, QJsonValue::Null},
            {u"ordered_ids"_qs, QJsonArray {uuidUpper(numbered(8)), uuidUpper(numbered(9))}},
            {u"expected_order"_qs, QJsonArray()}}));
    EXPECT_EQ(failureText(run(api.reorderLibrary(token, u"entry"_qs, std::nullopt, {numbered(9)}, {numbered(9)}))),
        CloudError::conflict().description());

    // A reply that is not a structure fails the call; nothing is returned.
    server.enqueue("POST", u"/rest/v1/rpc/private_library_structure"_qs,
        FakeHttpReply::json(200, QJsonObject {{u"collections"_qs, QJsonArray()}}));
    const auto broken = run(api.libraryStructure(token));
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().is<JsonError>());
}

TEST_F(CloudAPITest, ModelSettingsCallsTheServiceWithTheBearerOnly)
{
    // The preferences service is configured with the base URL only, with no API key and no clock.
    ModelPreferencesAPI models({server.baseUrl()});
    const auto loaded = run(models.request(token, std::nullopt));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().description().toStdString();
    EXPECT_EQ(*loaded, ModelPreferences {});
    RecordedRequest sent = server.requests().constLast();
    EXPECT_EQ(sent.method, QByteArray("GET"));
    EXPECT_EQ(sent.path, u"/api/settings/models"_qs);
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + token.toUtf8());
    // Unlike the cloud calls there is no apikey header, and a GET carries neither a content type
    // nor a body.
    EXPECT_FALSE(sent.header("apikey").has_value());
    EXPECT_FALSE(sent.header("Content-Type").has_value());
    EXPECT_TRUE(sent.body.isEmpty());

    ModelPreferences chosen;
    chosen.deep.effort = u"high"_qs;
    ASSERT_TRUE(chosen.valid());
    // Saving sends a PUT with the preferences as JSON, and the preferences in the reply must equal
    // the ones sent.
    const auto saved = run(models.request(token, chosen));
    ASSERT_TRUE(saved.has_value()) << saved.error().description().toStdString();
    EXPECT_EQ(*saved, chosen);
    sent = server.requests().constLast();
    EXPECT_EQ(sent.method, QByteArray("PUT"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(ModelPreferences::fromJson(sent.jsonBody()).value(), chosen);

    // Invalid preferences are refused before anything is sent.
    const qsizetype before = server.requests().size();
    ModelPreferences invalid = chosen;
    // Changing only the version to 2 is enough to make the preferences invalid.
    invalid.version = 2;
    EXPECT_EQ(failureText(run(models.request(token, invalid))), CloudError::conflict().description());
    EXPECT_EQ(server.requests().size(), before);

    // Every refusal is a conflict, 401 included; so is a reply holding invalid preferences.
    EXPECT_EQ(
        failureText(run(models.request(u"unknown-token"_qs, std::nullopt))), CloudError::conflict().description());
    server.enqueue("GET", u"/api/settings/models"_qs,
        FakeHttpReply::json(200, QJsonObject {{u"preferences"_qs, invalid.toJson()}}));
    EXPECT_EQ(failureText(run(models.request(token, std::nullopt))), CloudError::conflict().description());
    // A reply with no preferences key fails as a JSON error instead of a conflict.
    server.enqueue("GET", u"/api/settings/models"_qs, FakeHttpReply::json(200, QJsonObject {{u"other"_qs, 1}}));
    const auto undecodable = run(models.request(token, std::nullopt));
    ASSERT_FALSE(undecodable.has_value());
    EXPECT_TRUE(undecodable.error().is<JsonError>());
}

} // namespace cloud_api_test
