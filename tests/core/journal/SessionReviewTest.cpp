/*
 * Tests how a review report from the service is decoded into SessionReview and encoded back, and
 * which keys at each nesting level are required, optional or nullable. It also tests how
 * ReviewState turns a state name, progress counts and a read stamp into a label and an unread
 * flag. Most cases start from one full service report. They edit a copy at the top level, in its
 * first part or in that part's first finding, and write the edits back before decoding. Each
 * decodable result must also survive its own JSON round trip.
 */
#include "core/journal/SessionReview.h"
#include "core/journal/ReviewState.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace session_review_test {

QJsonValue parsed(const char *text)
{
    return parseJson(QByteArray(text)).value();
}

// Sorted so that key sets compare without regard to order.
QStringList keys(const QJsonObject &object)
{
    QStringList out = object.keys();
    out.sort();
    return out;
}

const QUuid sessionId = parseUuid(u"6F9619FF-8B86-D011-B42D-00C04FC964FF").value();

// A service report with every kind of nested value.
const char *serviceReport = R"({
  "request_metrics": {"model_requests": 3, "successful_responses": 2, "failed_responses": 1, "unresolved_requests": 0,
                      "quick_waits": {"count": 2, "meanMs": 150, "p50Ms": 100, "maxMs": 200}},
  "schema_version": 2, "rubric_version": "rubric-x",
  "parts": [{"usage": {"input": 10, "output": 3}, "stage": "answers", "index": 0, "start": 1.5, "end": 61,
             "assessment": {"summary": "Fine", "findings": [
                 {"title": "T", "dimension": "clarity", "score": 4, "confidence": "high", "assessment": "A",
                  "suggestion": "S", "evidence": [{"id": "E1", "quote": "Q", "extra": true}]}],
               "limitations": ["L"]},
             "model": "m", "effort": "low", "elapsed_ms": 1234.5, "unknown": {"x": 1}}],
  "coverage": {"recorded_events": 10, "reviewed_events": 8, "dropped_events": 1, "interrupted": false, "limitations": []},
  "created_at": "2026-10-02T14:05:09Z", "surplus": 1
})";

TEST(SessionReview, DecodesAServiceReportAndEncodesItBackWithoutUnknownKeys)
{
    auto review = SessionReview::fromJson(parsed(serviceReport));
    ASSERT_TRUE(review.has_value()) << review.error().message.toStdString();
    ASSERT_TRUE(review->request_metrics.has_value());
    EXPECT_EQ(review->request_metrics->quick_waits.count, 2);
    // quick_waits without p95Ms reads that percentile as absent.
    EXPECT_FALSE(review->request_metrics->quick_waits.p95Ms.has_value());
    ASSERT_EQ(review->parts.size(), 1);
    const ReviewPart &part = review->parts.first();
    EXPECT_EQ(part.effort, QStringLiteral("low"));
    EXPECT_EQ(part.assessment.findings.first().score, 4);
    EXPECT_EQ(part.assessment.findings.first().evidence.first().quote, QStringLiteral("Q"));

    // Encoding writes only known keys, so the surplus top-level key, the unknown part key and the
    // extra evidence key are gone. Decoding the result still gives an equal report.
    const QJsonObject encoded = review->toJson();
    EXPECT_FALSE(encoded.contains(QStringLiteral("surplus")));
    EXPECT_FALSE(encoded.value(QStringLiteral("parts")).toArray().at(0).toObject().contains(QStringLiteral("unknown")));
    // An empty limitations list is written as an empty array, not left out.
    EXPECT_EQ(encoded.value(QStringLiteral("coverage")).toObject().value(QStringLiteral("limitations")), QJsonArray());
    EXPECT_EQ(SessionReview::fromJson(encoded).value(), *review);

    // created_at takes part in equality.
    SessionReview later = *review;
    later.created_at = QStringLiteral("2026-10-02T14:05:10Z");
    EXPECT_NE(later, *review);
}

// Each case edits the service report; `decodes` tells whether the result still decodes.
TEST(SessionReview, RequiredAndOptionalKeys)
{
    struct Case {
        const char *what;
        // The three objects are working copies, which the loop writes back after the edit.
        std::function<void(QJsonObject &, QJsonObject &, QJsonObject &)> edit; // report, first part, first finding
        bool decodes;
    };
    // These cases pin down the rules. request_metrics may be absent or null, and quick_waits may
    // carry only a zero count, but failed_responses is required. usage is required yet may be
    // empty. effort is optional, elapsed_ms is required and index must be an integer. score may be
    // absent or null and is not range-checked, so 7 decodes, but text fails. suggestion,
    // created_at and coverage limitations are required.
    const QList<Case> cases = {
        {"no request_metrics", [](QJsonObject &r, QJsonObject &, QJsonObject &) { r.remove("request_metrics"); }, true},
        {"null request_metrics",
            [](QJsonObject &r, QJsonObject &, QJsonObject &) { r.insert("request_metrics", QJsonValue()); }, true},
        {"quick_waits with only count 0",
            [](QJsonObject &r, QJsonObject &, QJsonObject &) {
                // Values taken from a QJsonObject are copies, so the edited metrics object must be
                // inserted back.
                QJsonObject m = r.value("request_metrics").toObject();
                m.insert("quick_waits", QJsonObject {{"count", 0}});
                r.insert("request_metrics", m);
            },
            true},
        {"metrics without failed_responses",
            [](QJsonObject &r, QJsonObject &, QJsonObject &) {
                QJsonObject m = r.value("request_metrics").toObject();
                m.remove("failed_responses");
                r.insert("request_metrics", m);
            },
            false},
        {"empty usage", [](QJsonObject &, QJsonObject &p, QJsonObject &) { p.insert("usage", QJsonObject()); }, true},
        {"no usage", [](QJsonObject &, QJsonObject &p, QJsonObject &) { p.remove("usage"); }, false},
        {"no effort", [](QJsonObject &, QJsonObject &p, QJsonObject &) { p.remove("effort"); }, true},
        {"no elapsed_ms", [](QJsonObject &, QJsonObject &p, QJsonObject &) { p.remove("elapsed_ms"); }, false},
        {"index 1.5", [](QJsonObject &, QJsonObject &p, QJsonObject &) { p.insert("index", 1.5); }, false},
        {"no score", [](QJsonObject &, QJsonObject &, QJsonObject &f) { f.remove("score"); }, true},
        {"null score", [](QJsonObject &, QJsonObject &, QJsonObject &f) { f.insert("score", QJsonValue()); }, true},
        {"score 7", [](QJsonObject &, QJsonObject &, QJsonObject &f) { f.insert("score", 7); }, true},
        {"score as text", [](QJsonObject &, QJsonObject &, QJsonObject &f) { f.insert("score", "4"); }, false},
        {"no suggestion", [](QJsonObject &, QJsonObject &, QJsonObject &f) { f.remove("suggestion"); }, false},
        {"null created_at", [](QJsonObject &r, QJsonObject &, QJsonObject &) { r.insert("created_at", QJsonValue()); },
            false},
        {"coverage without limitations",
            [](QJsonObject &r, QJsonObject &, QJsonObject &) {
                QJsonObject c = r.value("coverage").toObject();
                c.remove("limitations");
                r.insert("coverage", c);
            },
            false},
    };
    // Each pass starts from a fresh parse, so edits never accumulate across cases.
    for (const Case &c : cases) {
        QJsonObject report = parsed(serviceReport).toObject();
        QJsonArray parts = report.value("parts").toArray();
        QJsonObject part = parts.at(0).toObject();
        QJsonObject assessment = part.value("assessment").toObject();
        QJsonArray findings = assessment.value("findings").toArray();
        QJsonObject finding = findings.at(0).toObject();
        c.edit(report, part, finding);
        // Written back innermost first: the finding into findings, findings into the assessment,
        // the assessment into the part, the part into parts and parts into the report. Skipping a
        // level would silently drop the edit.
        findings.replace(0, finding);
        assessment.insert("findings", findings);
        part.insert("assessment", assessment);
        parts.replace(0, part);
        report.insert("parts", parts);

        auto review = SessionReview::fromJson(report);
        // ASSERT ends the test at the first case whose decoding result disagrees with the
        // expectation.
        ASSERT_EQ(review.has_value(), c.decodes) << c.what;
        if (review) {
            EXPECT_EQ(SessionReview::fromJson(review->toJson()).value(), *review) << c.what;
        }
    }

    // A null request_metrics decodes as absent, and the encoder then leaves the key out instead of
    // writing null.
    QJsonObject noMetrics = parsed(serviceReport).toObject();
    noMetrics.insert("request_metrics", QJsonValue());
    auto review = SessionReview::fromJson(noMetrics).value();
    EXPECT_FALSE(review.request_metrics.has_value());
    EXPECT_FALSE(review.toJson().contains("request_metrics"));
}

TEST(ReviewState, Labels)
{
    struct Case {
        const char *state;
        qint64 completed, total;
        std::optional<QString> read_at;
        QString label;
        bool unread;
    };
    // In these cases, local always gives the same label and is unread only without a read stamp,
    // and uploading ignores the counts. Queued and running print completed/total as given, with no
    // bound check. Ready is new only when read_at is absent, so even an empty stamp counts as
    // read. Any state name not matched exactly, including a different case or an empty name, needs
    // attention, and unknown adds a note. Only local and ready are ever unread here.
    const Case cases[] = {
        {"local", 0, 0, std::nullopt, QStringLiteral("Local report ready · AI review not enabled"), true},
        {"local", 0, 0, QStringLiteral("x"), QStringLiteral("Local report ready · AI review not enabled"), false},
        {"uploading", 0, 0, std::nullopt, QStringLiteral("Report · uploading evidence"), false},
        {"queued", 0, 12, std::nullopt, QStringLiteral("Report queued · 0/12"), false},
        {"queued", 0, 0, std::nullopt, QStringLiteral("Report queued · 0/0"), false},
        {"running", 3, 12, std::nullopt, QStringLiteral("Reviewing · 3/12"), false},
        {"running", 5, 4, std::nullopt, QStringLiteral("Reviewing · 5/4"), false},
        {"ready", 12, 12, std::nullopt, QStringLiteral("Report ready · New"), true},
        {"ready", 12, 12, QStringLiteral(""), QStringLiteral("Report ready"), false},
        {"ready", 12, 12, QStringLiteral("2026-10-02T14:05:09Z"), QStringLiteral("Report ready"), false},
        {"unknown", 1, 2, std::nullopt, QStringLiteral("Report needs attention · execution unknown"), false},
        {"failed", 1, 2, std::nullopt, QStringLiteral("Report needs attention"), false},
        {"Ready", 1, 2, std::nullopt, QStringLiteral("Report needs attention"), false},
        {"", 0, 0, std::nullopt, QStringLiteral("Report needs attention"), false},
    };
    for (const Case &c : cases) {
        // The fifth and seventh members are the same in every case, so only the state, the counts
        // and the read stamp vary.
        const ReviewState state {
            sessionId, QString::fromUtf8(c.state), c.completed, c.total, QStringLiteral("E"), c.read_at, std::nullopt};
        EXPECT_EQ(state.label(), c.label) << c.state;
        EXPECT_EQ(state.unread(), c.unread) << c.state;
    }
}

TEST(ReviewState, OwnStatesAndJson)
{
    // An uploading state writes just four keys, with the session id in uppercase; the read stamp,
    // error and result are left out.
    const ReviewState uploading = ReviewState::uploading(sessionId);
    EXPECT_EQ(keys(uploading.toJson()), (QStringList {"completed", "session_id", "state", "total"}));
    EXPECT_EQ(uploading.toJson().value("session_id").toString(), uuidUpper(sessionId));
    EXPECT_EQ(ReviewState::fromJson(uploading.toJson()).value(), uploading);

    const SessionReview report = SessionReview::fromJson(parsed(serviceReport)).value();
    // local stores the given report as its result, and that nested report survives the round trip.
    const ReviewState local = ReviewState::local(sessionId, report);
    EXPECT_EQ(local.state, QStringLiteral("local"));
    EXPECT_EQ(local.result, report);
    EXPECT_EQ(ReviewState::fromJson(local.toJson()).value(), local);

    // completed is required even when state and total are present.
    EXPECT_FALSE(ReviewState::fromJson(
        parsed(R"({"session_id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","state":"ready","total":1})"))
                     .has_value());
    // result and error_code may be null, which reads as absent; the lowercase session id still
    // decodes.
    auto nullResult = ReviewState::fromJson(parsed(
        R"({"session_id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","state":"ready","completed":1,"total":1,"result":null,"error_code":null})"));
    ASSERT_TRUE(nullResult.has_value());
    EXPECT_FALSE(nullResult->result.has_value());
    EXPECT_EQ(nullResult->session_id, sessionId);
    // A present result must decode as a full review; an object with only schema_version rejects
    // the whole state.
    EXPECT_FALSE(ReviewState::fromJson(
        parsed(
            R"({"session_id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","state":"ready","completed":1,"total":1,"result":{"schema_version":1}})"))
                     .has_value());
}

} // namespace session_review_test
