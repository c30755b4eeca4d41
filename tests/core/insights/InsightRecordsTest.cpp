/*
 * Checks the insight records. InsightMode raw names must match exactly, and InsightRun::make
 * stamps fixed defaults, with JSON keys written only when they have values. InsightEntry must
 * round-trip through JSON, and PythonRequest has size limits. PythonExecution matches only its own
 * request, and InsightReport counts outcomes and splits latencies over runs, as SessionAnalysis
 * also carries. ended builds finished runs for the report test.
 */
#include "core/insights/InsightEntry.h"
#include "core/insights/InsightMode.h"
#include "core/insights/InsightReport.h"
#include "core/insights/InsightRun.h"
#include "core/insights/PythonExecution.h"
#include "core/insights/PythonRequest.h"
#include "core/insights/SessionAnalysis.h"
#include "core/modelservice/ContextTokens.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace insight_records_test {

// Makes a run with fresh ids and question "Q", then overwrites its outcome and flags; python
// defaults to false, not absent.
InsightRun ended(InsightOutcome outcome, std::optional<double> displayedMs, bool searched = false, bool cached = false,
    std::optional<bool> python = false, std::optional<QString> reason = std::nullopt)
{
    InsightRun run = InsightRun::make(newUuid(), newUuid(), 0, u"Q"_qs, false);
    run.outcome = outcome;
    run.displayedMs = displayedMs;
    run.searchExecuted = searched;
    run.cacheHit = cached;
    run.pythonRequested = python;
    run.reason = reason;
    return run;
}

TEST(InsightMode, RawValuesAreExact)
{
    // Only the exact spelling, case and spacing are accepted.
    EXPECT_EQ(insightModeFromRaw(u"On demand"), InsightMode::onDemand);
    EXPECT_EQ(insightModeFromRaw(u"Auto"), InsightMode::automatic);
    for (const char16_t *near : {u"On Demand", u"on demand", u"On  demand", u" On demand", u"auto", u"OFF"})
        EXPECT_FALSE(insightModeFromRaw(near).has_value());
}

TEST(InsightRun, MakeStampsTheStartAndKeepsInitialValues)
{
    // Milliseconds are dropped when written: 05:06:07.890 becomes 05:06:07Z.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    const InsightRun run = InsightRun::make(newUuid(), newUuid(), 3, u"Why?"_qs, true, now);
    EXPECT_EQ(run.startedAt, u"2026-03-04T05:06:07Z"_qs);
    EXPECT_EQ(run.model, u"gpt-6-luna"_qs);
    EXPECT_EQ(run.effort, u"medium"_qs);
    EXPECT_EQ(run.policyVersion, u"insights-v1"_qs);
    EXPECT_TRUE(run.searchRequested);
    EXPECT_FALSE(run.outcome.has_value());
    // Absent optionals are omitted, leaving 13 keys for a fresh run.
    EXPECT_EQ(run.toJson().size(), 13); // only the keys that have values
    QJsonObject json = run.toJson();
    json.remove(u"quickPromptIDs"_qs);
    // quickPromptIDs is required, so the object fails to decode without it.
    EXPECT_FALSE(InsightRun::fromJson(json).has_value());
}

TEST(InsightEntry, MakeLeavesPythonEmptyAndOptionalsDecodeAsNone)
{
    const InsightEntry entry = InsightEntry::make(newUuid(), newUuid(), 1, u"T"_qs, u"B"_qs, {u"b"_qs}, {}, std::nullopt, 4);
    EXPECT_FALSE(entry.python.has_value());
    const auto back = InsightEntry::fromJson(entry.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, entry);
    QJsonObject json = entry.toJson();
    // Explicit nulls for python and sections decode as absent, giving the same entry; sources is
    // required.
    json.insert(u"python"_qs, QJsonValue::Null);
    json.insert(u"sections"_qs, QJsonValue::Null);
    EXPECT_EQ(InsightEntry::fromJson(json).value(), entry);
    json.remove(u"sources"_qs);
    EXPECT_FALSE(InsightEntry::fromJson(json).has_value());
}

TEST(PythonRequest, Validity)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Case {
        QString code;
        QString checks;
        bool valid;
    };
    // Limits count UTF-16 units: 4000 two-unit characters make 8000 and pass, 4001 make 8002 and
    // fail. Code of only whitespace is invalid, blank checks are allowed, and checks allow up to
    // 4000 units.
    const Case cases[] = {
        {QString(8000, u'x'), {}, true},
        {QString(8001, u'x'), {}, false},
        {smile.repeated(4000), {}, true},
        {smile.repeated(4001), {}, false},
        {u" \t\n\r\n  "_qs, {}, false},
        {u"\n\nprint(1)\n\n"_qs, u"   "_qs, true},
        {u"print(1)"_qs, QString(4000, u'c'), true},
        {u"print(1)"_qs, QString(4001, u'c'), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PythonRequest::make(c.code, c.checks).isValid(), c.valid) << c.code.size() << " " << c.checks.size();
    PythonRequest other = PythonRequest::make(u"print(1)"_qs, {});
    other.language = u"ruby"_qs;
    // isValid does not look at language.
    EXPECT_TRUE(other.isValid());
    EXPECT_EQ(PythonRequest::make(u"x"_qs, u"y"_qs).toJson(),
        (QJsonObject {{u"language"_qs, u"python"_qs}, {u"code"_qs, u"x"_qs}, {u"checks"_qs, u"y"_qs}}));
}

TEST(PythonExecution, MatchesOnlyItsOwnRequest)
{
    const PythonRequest request = PythonRequest::make(u"print(2)\n"_qs, u"prints 2"_qs);
    // The hash is ContextTokens::digest of the code as it produces it; an upper-cased copy fails
    // below, so the comparison is exact text.
    PythonExecution good {u"python"_qs, request.code, ContextTokens::digest(QStringView(request.code)), request.checks,
        u"whatever"_qs, QString(), {}};
    EXPECT_TRUE(good.matches(request));
    const PythonToolCall call {u"c"_qs, u"done"_qs, request.code, u"2\n"_qs, false, true};
    good.calls = {call};
    EXPECT_TRUE(good.matches(request));

    // Each bad copy differs from good in one field: language case, an added newline, empty checks,
    // hash case, or a second call.
    std::vector<std::pair<const char *, PythonExecution>> bad;
    PythonExecution e = good;
    e.language = u"Python"_qs;
    bad.emplace_back("language", e);
    e = good;
    e.code = u"print(2)\n\n"_qs;
    bad.emplace_back("code", e);
    e = good;
    e.checks = QString();
    bad.emplace_back("checks", e);
    e = good;
    e.codeHash = good.codeHash.toUpper();
    bad.emplace_back("upper-case hash", e);
    e = good;
    e.calls = {call, call};
    bad.emplace_back("two calls", e);
    for (const auto &[name, execution] : bad)
        EXPECT_FALSE(execution.matches(request)) << name;

    const auto back = PythonExecution::fromJson(good.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, good);
}

TEST(InsightReport, CountsOutcomesAndSplitsLatencies)
{
    // An empty list gives a default report.
    EXPECT_EQ(InsightReport::of({}), InsightReport {});

    InsightRun unfinished = InsightRun::make(newUuid(), newUuid(), 0, u"Q"_qs, false);
    // Expected buckets: failed and cancelled with NO_NEW_VALUE count as not_needed, and the
    // unfinished run as interrupted. Displayed runs without a display time count in outcomes but
    // in no latency. Latency groups take displayed runs: analysisOnly the unsearched, searched
    // those without a cache hit, cached the hits, and python those requesting it.
    const QList<InsightRun> runs {
        ended(InsightOutcome::displayed, 100), // analysis only
        ended(InsightOutcome::displayed, 300, true), // searched
        ended(InsightOutcome::displayed, 500, true, true), // cached only
        ended(InsightOutcome::displayed, 700, true, true, true), // cached and python
        ended(InsightOutcome::displayed, std::nullopt), // no display time: skipped
        ended(InsightOutcome::failed, 900, false, false, std::nullopt, u"NO_NEW_VALUE"_qs),
        ended(InsightOutcome::cancelled, std::nullopt, false, false, false, u"NO_NEW_VALUE"_qs),
        ended(InsightOutcome::stale, 50),
        unfinished,
    };
    const InsightReport report = InsightReport::of(runs);
    EXPECT_EQ(report.total, 9);
    const QMap<QString, qint64> outcomes {
        {u"displayed"_qs, 5}, {u"not_needed"_qs, 2}, {u"stale"_qs, 1}, {u"interrupted"_qs, 1}};
    EXPECT_EQ(report.outcomes, outcomes);
    EXPECT_EQ(report.latency, LatencySummary::of({100, 300, 500, 700}));
    EXPECT_EQ(report.analysisOnly, LatencySummary::of({100}));
    EXPECT_EQ(report.searched, LatencySummary::of({300}));
    EXPECT_EQ(report.cached, LatencySummary::of({500, 700}));
    EXPECT_EQ(report.python, LatencySummary::of({700}));

    // A python flag of nullopt leaves the python summary absent and its key unwritten, while
    // analysisOnly still counts the run.
    const InsightReport withoutPython = InsightReport::of({ended(InsightOutcome::displayed, 10, false, false, std::nullopt)});
    EXPECT_FALSE(withoutPython.python.has_value());
    EXPECT_FALSE(withoutPython.toJson().contains(u"python"_qs));
    EXPECT_EQ(withoutPython.analysisOnly.count, 1);

    // The session carries exactly the report computed from the same runs.
    const SessionAnalysis analysis = SessionAnalysis::make({}, runs);
    EXPECT_EQ(analysis.schema_version, 1);
    EXPECT_EQ(analysis.performance_report, report);
}

} // namespace insight_records_test
