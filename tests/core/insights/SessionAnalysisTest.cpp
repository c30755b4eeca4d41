/*
 * Checks how insight runs, insight cards, whole session analyses and insight reports are written
 * to JSON and read back. Two builders supply the data. freshRun gives a run as it looks right
 * after starting, and fullAnalysis fills every optional nested value so that one round trip
 * through encoded text covers them all. The strict-decoding test removes one key at a time, down
 * to three levels deep, to show which keys the decoders require and which may be missing. The
 * report test shows that stored summaries are read as written rather than recomputed.
 */
#include "core/insights/SessionAnalysis.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace session_analysis_test {

// Unwraps with value(), so the text must be a valid JSON object; the helper adds no error handling
// of its own.
QJsonObject object(const char *text)
{
    return parseJsonObject(QByteArray(text)).value();
}

// Fixed ids let the tests compare encoded output against literal strings; the second one uses
// uppercase hex letters.
const QUuid runId = parseUuid(u"11111111-2222-3333-4444-555555555555").value();
const QUuid questionId = parseUuid(u"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE").value();

// Sets only what a just-started run carries. Outcome, phases, sessionID, display time and the
// Python flag stay unset, which lets the key-set test below see the run's own defaults and
// omissions.
InsightRun freshRun()
{
    InsightRun run;
    run.id = runId;
    run.questionID = questionId;
    run.questionRevision = 2;
    run.question = QStringLiteral("Why?");
    run.searchRequested = true;
    run.startedAt = QStringLiteral("2024-05-01T10:00:00Z");
    return run;
}

// Every optional member gets a value here, so the round trip covers each nested type: an outcome,
// a phase timing, a session id, card sources, sections and a Python execution with one tool call.
// The card reuses runId and questionId, and the report figures describe the single displayed run.
SessionAnalysis fullAnalysis()
{
    InsightRun run = freshRun();
    run.outcome = InsightOutcome::displayed;
    run.displayedMs = 1200;
    run.pythonRequested = true;
    // The fractional 250.5 checks that a non-integer double survives encoding to text and parsing
    // back.
    run.phases = QList<InsightPhaseTiming> {{QStringLiteral("a1"), QStringLiteral("python"), 10, 250.5}};
    run.quickPromptIDs = {questionId};
    run.sessionID = questionId;

    InsightEntry card;
    card.id = runId;
    card.questionID = questionId;
    card.questionRevision = 2;
    card.title = QStringLiteral("Card");
    card.body = QStringLiteral("Body");
    card.bullets = {QStringLiteral("one")};
    card.sources = {InsightSource {QStringLiteral("s1"), QStringLiteral("Doc"), QStringLiteral("https://example.org"),
        std::nullopt, QStringLiteral("quote")}};
    card.sections
        = QList<AnswerSection> {{QStringLiteral("code"), QStringLiteral("Python"), QStringLiteral("print(1)")}};
    // The single tool call carries two booleans, the kind of flag the strict test later shows must
    // be a JSON bool and not text.
    card.python = PythonExecution {QStringLiteral("python"), QStringLiteral("print(1)"), QString(64, u'a'), QString(),
        QStringLiteral("complete"), QStringLiteral("Ran once."),
        {PythonToolCall {QStringLiteral("c1"), QStringLiteral("done"), QStringLiteral("print(1)"),
            QStringLiteral("1\n"), true, false}}};
    card.time = 42.5;

    SessionAnalysis analysis;
    analysis.insights = {card};
    analysis.runs = {run};
    analysis.performance_report.total = 1;
    analysis.performance_report.outcomes = {{QStringLiteral("displayed"), 1}};
    // A single sample; the optional left empty must stay absent, and not turn into zero, for the
    // round-trip comparison to hold.
    analysis.performance_report.latency = LatencySummary {1, 1200, 1200, std::nullopt, 1200};
    analysis.performance_report.python = LatencySummary {1, 1200, 1200, std::nullopt, 1200};
    return analysis;
}

// The run's defaults for model, effort and policy version, and its flags and elapsed time, are
// written even though freshRun never sets them; its unset optionals are not written at all.
TEST(InsightRun, FreshRunWritesExactlyItsRequiredAndInitialKeys)
{
    const QJsonObject json = freshRun().toJson();
    QStringList keys = json.keys();
    // Both lists are sorted so the comparison ignores key order and checks only the set of names.
    keys.sort();
    QStringList expected {u"id"_qs, u"questionID"_qs, u"questionRevision"_qs, u"question"_qs, u"model"_qs, u"effort"_qs,
        u"searchRequested"_qs, u"searchExecuted"_qs, u"cacheHit"_qs, u"elapsedMs"_qs, u"startedAt"_qs,
        u"policyVersion"_qs, u"quickPromptIDs"_qs};
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(json.value(u"model"_qs).toString(), u"gpt-6-luna"_qs);
    EXPECT_EQ(json.value(u"effort"_qs).toString(), u"medium"_qs);
    EXPECT_EQ(json.value(u"policyVersion"_qs).toString(), u"insights-v1"_qs);
    // An empty prompt list is still written, as an empty array, rather than left out.
    EXPECT_EQ(json.value(u"quickPromptIDs"_qs).toArray().size(), 0);
    EXPECT_EQ(json.value(u"id"_qs).toString(), u"11111111-2222-3333-4444-555555555555"_qs);
}

// Goes through encoded text, not just a QJsonObject, so number formatting and string escaping are
// part of the round trip.
TEST(SessionAnalysis, RoundTripsEveryNestedValue)
{
    const SessionAnalysis analysis = fullAnalysis();
    const QByteArray text = encodeJson(analysis.toJson()).value();
    const auto back = SessionAnalysis::fromJson(parseJson(text).value());
    ASSERT_TRUE(back.has_value()) << back.error().message.toStdString();
    EXPECT_EQ(*back, analysis);

    SessionAnalysis other = analysis;
    other.insights[0].python.reset();
    EXPECT_NE(other, analysis); // cards that differ only in their Python record differ
}

TEST(SessionAnalysis, StrictDecoding)
{
    const QJsonObject good = fullAnalysis().toJson();
    ASSERT_TRUE(SessionAnalysis::fromJson(good).has_value());

    // Returns a copy of the good object without the key at a dotted path of up to three parts: a
    // top-level key, a key in the first element of that array, or a key in an object inside that
    // element. For insights.python.codeHash it takes insights[0].python, removes codeHash, then
    // writes python, the element and the array back in that order. Each QJsonObject and QJsonArray
    // here is a separate copy, so an edit that is not written back would be lost.
    const auto without = [&](const QString &path) {
        QJsonObject copy = good;
        const QStringList parts = path.split(u'.');
        if (parts.size() == 1) {
            copy.remove(parts[0]);
            return copy;
        }
        QJsonArray list = copy.value(parts[0]).toArray();
        QJsonObject element = list[0].toObject();
        if (parts.size() == 2) {
            element.remove(parts[1]);
        } else {
            QJsonObject inner = element.value(parts[1]).toObject();
            inner.remove(parts[2]);
            element.insert(parts[1], inner);
        }
        list[0] = element;
        copy.insert(parts[0], list);
        return copy;
    };
    // A missing required key fails the whole analysis however deep it sits; runs.quickPromptIDs is
    // required even though a fresh run writes it as an empty array.
    for (const char *missing :
        {"schema_version", "insights", "runs", "performance_report", "runs.quickPromptIDs", "runs.searchRequested",
            "runs.model", "insights.sources", "insights.bullets", "insights.python.codeHash"}) {
        EXPECT_FALSE(SessionAnalysis::fromJson(without(QString::fromLatin1(missing))).has_value()) << missing;
    }
    // Optional fields may be missing.
    for (const char *missing :
        {"runs.outcome", "runs.phases", "runs.sessionID", "insights.python", "insights.sections"}) {
        EXPECT_TRUE(SessionAnalysis::fromJson(without(QString::fromLatin1(missing))).has_value()) << missing;
    }

    // An outcome that differs from a raw value only in case fails.
    QJsonObject run = freshRun().toJson();
    run.insert(u"outcome"_qs, u"Displayed"_qs);
    EXPECT_FALSE(InsightRun::fromJson(run).has_value());
    // The accepted raw value uses an underscore, matching the enumerator name.
    run.insert(u"outcome"_qs, u"timed_out"_qs);
    EXPECT_EQ(InsightRun::fromJson(run).value().outcome, InsightOutcome::timed_out);

    // A call whose flag is a string fails, and with it the execution.
    EXPECT_FALSE(
        PythonExecution::fromJson(object(R"({"language":"python","code":"x","codeHash":"h","checks":"","status":"s",
        "limitation":"","calls":[{"id":"c","status":"s","code":"x","logs":"","matchesSnapshot":"true","truncated":false}]})"))
            .has_value());
}

TEST(InsightReport, OptionalSummariesAreOmittedAndStoredReportsReadAsStored)
{
    InsightReport report; // a report over no runs
    const QJsonObject json = report.toJson();
    // A report over no runs leaves out the Python summary altogether, but keeps latency, written
    // with only its count, and an empty outcomes object.
    EXPECT_FALSE(json.contains(u"python"_qs));
    EXPECT_EQ(json.value(u"latency"_qs).toObject().keys(), QStringList {u"count"_qs});
    EXPECT_TRUE(json.value(u"outcomes"_qs).toObject().isEmpty());

    // Nothing is recomputed: a stored total that disagrees with the outcomes stays.
    auto stored = InsightReport::fromJson(object(R"({"total":7,"outcomes":{"failed":1},"latency":{"count":0},
        "analysisOnly":{"count":0},"searched":{"count":0},"cached":{"count":0,"meanMs":null}})"));
    ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
    EXPECT_EQ(stored->total, 7);
    // A stored report without a python key reads that summary as absent; a null meanMs inside
    // cached is also accepted.
    EXPECT_FALSE(stored->python.has_value());
    // Outcome counts must be whole numbers; a single 1.5 rejects the whole report.
    EXPECT_FALSE(InsightReport::fromJson(object(R"({"total":1,"outcomes":{"failed":1.5},"latency":{"count":0},
        "analysisOnly":{"count":0},"searched":{"count":0},"cached":{"count":0}})"))
                     .has_value());
}

} // namespace session_analysis_test
