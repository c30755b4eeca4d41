/*
 * Runs DiagnosticExport::data against a fake review service through the AccountHarness and checks
 * the JSON it produces in five situations: signed out, a local journal, cloud evidence downloaded
 * chunk by chunk, a cap on chunks, and signing out mid-download. The fixture builds Options with
 * the fake server's base URL and a clock that never moves. `exported` runs one export, keeps the
 * bytes in `raw` and returns the parsed object. Requests are split by query string: a GET to the
 * review path whose query starts with "chunk=" is an evidence download, and any other GET there is
 * a manifest read. L1 to L6 name the limitation texts, so each case can list the ones it expects
 * in order.
 */
#include "app/diagnostics/DiagnosticExport.h"

#include "support/AccountHarness.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>

using namespace brivane;
using namespace brivane::test;

namespace diagnostic_export_test {

// Returned by options().now, so every export's exported_at is the same string the tests compare
// against.
const QDateTime exportMoment(QDate(2025, 3, 1), QTime(12, 30, 15), Qt::UTC);

class DiagnosticExportTest : public AccountHarness
{
protected:
    DiagnosticExport::Options options() const
    {
        DiagnosticExport::Options options;
        // Pointing the export at the fake server means every download lands in server.requestsTo
        // and can be counted.
        options.reviewServiceUrl = server.baseUrl();
        options.now = [] { return exportMoment; };
        return options;
    }

    void signedIn()
    {
        // A stored credential and a settle give an account with a shared credential, which the
        // cloud cases need before they can download anything.
        storeCredential(credentialFor(alice));
        make().start();
        settle();
        ASSERT_TRUE(account->sharedCredential().has_value());
    }

    // The export of the record, parsed; the raw bytes in `raw`.
    QJsonObject exported(const CloudInterview &record)
    {
        // A failed export is recorded as a non-fatal failure and gives an empty object, so the
        // test's later expectations still run and report the missing members.
        auto result = run(DiagnosticExport::data(record, account.get(), options()));
        if (!result) {
            ADD_FAILURE() << result.error().description().toStdString();
            return {};
        }
        // The raw bytes are kept as well as the parsed object because escaping, indentation and
        // member order show only in the bytes.
        raw = result->bytes;
        return QJsonDocument::fromJson(raw).object();
    }

    qsizetype evidenceRequests(const QUuid &id) const
    {
        qsizetype count = 0;
        for (const RecordedRequest &request : server.requestsTo("GET", FakeReviewService::reviewPath(id)))
            count += request.rawQuery.startsWith("chunk=") ? 1 : 0;
        return count;
    }

    qsizetype manifestRequests(const QUuid &id) const
    {
        // Manifest reads are derived rather than matched: all GETs to the review path minus the
        // chunk downloads. For example, 3 GETs of which 2 are chunks gives 1.
        return server.requestsTo("GET", FakeReviewService::reviewPath(id)).size() - evidenceRequests(id);
    }

    static QJsonObject page(const QList<ReviewEvent> &events)
    {
        // The body the fake service returns for one chunk: the events' JSON as a list under
        // "payload".
        return QJsonObject {{"payload", json::fromList(events, &ReviewEvent::toJson)}};
    }

    static QStringList limitations(const QJsonObject &document)
    {
        QStringList out;
        // A document without diagnostics.limitations gives an empty list, which equals an
        // expectation of no limitations.
        for (const QJsonValue &value : document["diagnostics"]["limitations"].toArray())
            out.append(value.toString());
        return out;
    }

    QByteArray raw;
};

const QString &L1 = DiagnosticExport::chunkLimitText;
const QString &L2 = DiagnosticExport::cloudUnavailableText;
const QString &L3 = DiagnosticExport::noEvidenceText;
const QString &L4 = DiagnosticExport::noEnvironmentText;
const QString &L5 = DiagnosticExport::noManifestText;
const QString &L6 = DiagnosticExport::countMismatchText;

TEST_F(DiagnosticExportTest, SignedOutExportsTheConversationWithoutEvidenceOrRequests)
{
    // The account is started without a stored credential, so the export has no user and must not
    // reach the service.
    make().start();
    const CloudInterview record = conversation(numbered(1), u"Walk me through a/b testing."_qs);
    const QJsonObject document = exported(record);

    const QJsonObject diagnostics = document["diagnostics"].toObject();
    EXPECT_EQ(diagnostics["source"], u"unavailable"_qs);
    EXPECT_EQ(diagnostics["event_count"], 0);
    EXPECT_EQ(diagnostics["events"], QJsonArray());
    EXPECT_FALSE(diagnostics.contains("manifest"));
    // Signed out, only the no-evidence and no-environment limitations appear, in that order.
    EXPECT_EQ(limitations(document), (QStringList {L3, L4}));
    EXPECT_EQ(server.requestsTo("GET", FakeReviewService::reviewPath(record.id)).size(), 0);
    // The conversation itself, with every solidus written as "\/".
    EXPECT_EQ(document["conversation"][0]["text"], u"Walk me through a/b testing."_qs);
    // The parsed text keeps the plain solidus while the bytes hold the escaped form and no bare
    // "a/b", so the writer escapes every "/".
    EXPECT_TRUE(raw.contains(R"(a\/b testing)"));
    EXPECT_FALSE(raw.contains("a/b"));
}

TEST_F(DiagnosticExportTest, ALocalJournalIsExportedFieldByField)
{
    signedIn();
    const QUuid id = numbered(7);
    // The "Bearer abc.def-123" part of the transcript is expected back as "[REDACTED]", which
    // shows the conversation is redacted too and not only the events.
    CloudInterview record = conversation(id, u"Bearer abc.def-123 was in the transcript"_qs);
    record.analysis = analysisWithRun();
    // The content's own review is replaced by the report stored for the session.
    SessionReview own;
    own.rubric_version = u"content-rubric"_qs;
    record.content.review = own;
    SessionReview stored;
    stored.rubric_version = u"stored-rubric"_qs;
    stored.created_at = u"2025-03-01T10:00:00Z"_qs;
    // The stored report is saved for the same id as the record, which is why it, not the content's
    // own review, shows up under "review".
    account->saveLocalReview(ReviewState::local(id, stored));

    // The journal as the live session writes it: environment record, a request and its reply.
    {
        // A ManualClock and a predicate that accepts any int, so writing the journal does not
        // depend on real time.
        SessionJournal::Environment quiet {std::make_shared<ManualClock>(), [](int) { return true; }};
        SessionJournal journal(alice, record, std::nullopt, quiet);
        journal.append(0, u"lifecycle"_qs, u"Session environment"_qs, R"({"os":"Linux"})", std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, numbered(100));
        const QString request = uuidUpper(numbered(200));
        // The request and the response that follows share one request id; the access token in the
        // request body must not reach the export.
        journal.append(1, u"request"_qs, u"generate ·  · started"_qs, R"({"access_token":"secret-value"})", request,
            std::nullopt, std::nullopt, std::nullopt, numbered(101));
        // The reply gives 1500.0 as its duration and 200 as its status, which become duration_ms
        // 1500 and one successful response in the metrics.
        journal.append(2.5, u"response"_qs, u"generate ·  · 1.500s"_qs, u"{}"_qs, request, std::nullopt, 1500.0, 200,
            numbered(102));
        // The journal is finished and awaited inside its own scope, so it is complete on disk
        // before the export reads it.
        QCoro::waitFor(journal.finish(record));
    }

    const QJsonObject document = exported(record);
    // A local journal is used in full: neither chunks nor a manifest are fetched.
    EXPECT_EQ(evidenceRequests(id), 0);
    EXPECT_EQ(manifestRequests(id), 0);

    // Top level: the content's members and the export's own.
    EXPECT_EQ(document["export_schema_version"], 2);
    EXPECT_EQ(document["session_id"], uuidUpper(id));
    EXPECT_EQ(document["demo"], false);
    EXPECT_EQ(document["screenText"], u""_qs);
    EXPECT_FALSE(document.contains("diagnosticOnly"));
    EXPECT_EQ(document["conversation"][0]["text"], u"[REDACTED] was in the transcript"_qs);
    EXPECT_EQ(document["analysis"], record.analysis->toJson());
    EXPECT_EQ(document["review"]["rubric_version"], u"stored-rubric"_qs);
    // Record members that the export leaves out of the top level.
    for (const char *left : {"title", "company", "role", "interviewed_on", "import_hash", "last_event_seconds"})
        EXPECT_FALSE(document.contains(QLatin1String(left))) << left;

    const QJsonObject diagnostics = document["diagnostics"].toObject();
    EXPECT_EQ(diagnostics["schema_version"], 1);
    EXPECT_EQ(diagnostics["source"], u"local"_qs);
    EXPECT_EQ(diagnostics["event_count"], 3);
    ASSERT_EQ(diagnostics["events"].toArray().size(), 3);
    EXPECT_EQ(diagnostics["events"][0]["title"], u"Session environment"_qs);
    EXPECT_TRUE(diagnostics["events"][1]["body"].toString().contains(u"[REDACTED]"_qs));
    EXPECT_EQ(diagnostics["events"][2]["duration_ms"], 1500);
    EXPECT_EQ(diagnostics["limitations"], QJsonArray());
    EXPECT_EQ(diagnostics["raw_audio_included"], false);
    EXPECT_EQ(diagnostics["images_included"], false);
    EXPECT_EQ(diagnostics["exported_at"], u"2025-03-01T12:30:15Z"_qs);
    const QJsonObject metrics = diagnostics["request_metrics"].toObject();
    // Keys come back sorted, so this list also pins down the metrics' exact member set.
    EXPECT_EQ(metrics.keys(),
        (QStringList {
            "failed_responses", "model_requests", "quick_waits", "successful_responses", "unresolved_requests"}));
    EXPECT_EQ(metrics["model_requests"], 1);
    EXPECT_EQ(metrics["successful_responses"], 1);
    const QJsonObject manifest = diagnostics["manifest"].toObject();
    EXPECT_EQ(manifest["events"], 3);
    EXPECT_EQ(manifest["session_id"], uuidUpper(id));
    EXPECT_EQ(manifest["interrupted"], false);

    // Pretty-printed, members sorted at every depth.
    EXPECT_TRUE(raw.contains('\n'));
    // Each pair of indexOf checks shows members sorted by name, "conversation" before "demo"
    // before "diagnostics", and the same inside diagnostics.
    EXPECT_LT(raw.indexOf("\"conversation\""), raw.indexOf("\"demo\""));
    EXPECT_LT(raw.indexOf("\"demo\""), raw.indexOf("\"diagnostics\""));
    EXPECT_LT(raw.indexOf("\"diagnostics\""), raw.indexOf("\"export_schema_version\""));
    EXPECT_LT(raw.indexOf("\"event_count\""), raw.indexOf("\"events\""));
    // The token's value from the request body is gone from every part of the bytes, not just the
    // event that held it.
    EXPECT_FALSE(raw.contains("secret-value"));
}

TEST_F(DiagnosticExportTest, CloudEvidenceDownloadsAndTheirLimitations)
{
    signedIn();
    const ReviewEvent environment(0, 0, u"lifecycle"_qs, u"Session environment"_qs, u"{}"_qs);
    const ReviewEvent said(1, 1, u"transcript"_qs, u"Interviewer"_qs, u"{}"_qs);

    struct Case {
        const char *name;
        // Page i is served for chunk i; a plain string stands for a chunk whose body cannot be
        // decoded.
        QList<QJsonValue> pages; // chunk 0 upwards; a string does not decode
        std::optional<ReviewManifest> manifest;
        QString source;
        qint64 events;
        qint64 evidenceRequests;
        qint64 manifestRequests;
        QStringList limitations;
    };
    const ReviewManifest fiveEvents = ReviewManifest::make(QUuid(), 1, 5, 0, false);
    const ReviewManifest twoEvents = ReviewManifest::make(QUuid(), 1, 2, 0, false);
    // Worked case "two chunks with a matching manifest": chunks 0 and 1 decode, a third download
    // finds no page and ends the run, so 3 evidence requests, then 1 manifest read and no
    // limitations. In "chunk 3 fails", chunks 0 to 2 give 3 events, the fourth download fails and
    // no manifest read follows.
    const QList<Case> cases {
        {"empty first chunk, no manifest", {}, std::nullopt, u"unavailable"_qs, 0, 1, 1, {L3, L4}},
        {"empty first chunk, a manifest with events", {}, fiveEvents, u"unavailable"_qs, 0, 1, 1, {L3, L4, L6}},
        {"two chunks with a matching manifest", {page({environment}), page({said})}, twoEvents, u"cloud"_qs, 2, 3, 1,
            {}},
        {"events without a manifest", {page({said})}, std::nullopt, u"cloud"_qs, 1, 2, 1, {L4, L5}},
        {"chunk 3 fails", {page({said}), page({said}), page({said}), u"broken"_qs}, fiveEvents, u"cloud"_qs, 3, 4, 0,
            {L2, L4, L5}},
        {"chunk 0 fails", {u"broken"_qs}, fiveEvents, u"unavailable"_qs, 0, 1, 0, {L2, L3, L4}},
    };
    // Each case gets its own id, from numbered(11) upward, so request counts from earlier cases
    // never add up on the same path.
    int n = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid id = numbered(++n);
        reviews.serve(id);
        for (qsizetype chunk = 0; chunk < c.pages.size(); ++chunk)
            reviews.setPage(id, chunk, c.pages.at(chunk));
        if (c.manifest)
            reviews.setState(id, QJsonObject {{"manifest", c.manifest->toJson()}});
        const QJsonObject document = exported(conversation(id));
        const QJsonObject diagnostics = document["diagnostics"].toObject();
        EXPECT_EQ(diagnostics["source"], c.source);
        EXPECT_EQ(diagnostics["event_count"], c.events);
        EXPECT_EQ(qint64(evidenceRequests(id)), c.evidenceRequests);
        EXPECT_EQ(qint64(manifestRequests(id)), c.manifestRequests);
        EXPECT_EQ(limitations(document), c.limitations);
        // A manifest member is expected only when the service had a manifest and it was read,
        // which excludes the cases where a chunk failed first.
        EXPECT_EQ(diagnostics.contains("manifest"), c.manifest && c.manifestRequests == 1);
    }
}

TEST_F(DiagnosticExportTest, TheDownloadStopsAfterChunk255)
{
    signedIn();
    const QUuid id = numbered(30);
    reviews.serve(id);
    const ReviewEvent environment(0, 0, u"lifecycle"_qs, u"Session environment"_qs, u"{}"_qs);
    // Pages for chunks 0 to 256 are served, 257 in all, so only the cap can end the download.
    for (qint64 chunk = 0; chunk <= 256; ++chunk)
        reviews.setPage(id, chunk, page({environment}));
    reviews.setState(id, QJsonObject {{"manifest", ReviewManifest::make(id, 256, 256, 0, false).toJson()}});

    const QJsonObject document = exported(conversation(id));
    // Chunks 0 to 255 are fetched, 256 requests; chunk 256 is never asked for, and the chunk-limit
    // text is the only limitation.
    EXPECT_EQ(evidenceRequests(id), 256);
    EXPECT_EQ(manifestRequests(id), 1);
    EXPECT_EQ(document["diagnostics"]["event_count"], 256);
    EXPECT_EQ(limitations(document), QStringList {L1});
}

TEST_F(DiagnosticExportTest, SigningOutDuringTheDownloadCancelsTheExport)
{
    signedIn();
    const QUuid id = numbered(40);
    reviews.serve(id);
    // The first chunk's reply is held back 200 ms, so signing out falls while that download is
    // still in flight.
    server.enqueue("GET", FakeReviewService::reviewPath(id),
        FakeHttpReply::json(200, page({ReviewEvent(0, 0, u"x"_qs, u"y"_qs, u"z"_qs)}))
            .after(std::chrono::milliseconds(200)));
    const qsizetype before = server.requests().size();

    auto exporting = DiagnosticExport::data(conversation(id), account.get(), options());
    // Waiting for one request past the count taken above means the export has really started
    // before sign-out.
    ASSERT_TRUE(server.waitForRequests(before + 1));
    auto signingOut = account->signOut();
    ASSERT_FALSE(account->user().has_value());

    auto result = run(std::move(exporting));
    ASSERT_FALSE(result.has_value());
    // Signing out during the download ends the export with a Cancelled error instead of a partial
    // document.
    EXPECT_TRUE(result.error().is<Cancelled>());
    // The sign-out task is run to its end so the fixture does not tear down with it still pending.
    run(std::move(signingOut));
}

} // namespace diagnostic_export_test
