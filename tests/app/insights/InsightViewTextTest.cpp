/*
 * Table-driven unit tests of the functions that turn insight data into display text: source links
 * inside card markdown, the first Python block in a text, the code used to prefill the Python
 * test, the limits that block a Python test, evidence labels, and the lines of the performance
 * report. Each test builds its input by hand, calls one function, and compares the whole text it
 * returns.
 */
#include "app/insights/InsightCardText.h"
#include "app/insights/InsightReportText.h"
#include "app/insights/PythonTestText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace insight_view_text_test {

InsightSource source(const QString &id, const QString &url)
{
    InsightSource value;
    value.id = id;
    value.url = url;
    return value;
}

// A section of kind "text" titled "Code", so any code inside it is found only as a fenced block in
// its content.
AnswerSection section(const QString &content)
{
    return AnswerSection{QStringLiteral("text"), QStringLiteral("Code"), content};
}

// A marker [id] becomes a link only for a source whose URL has a lower-case https scheme and
// parses. Every occurrence is linked, even inside existing link syntax; markers match
// case-sensitively; an unparsable source is skipped while later sources are still applied.
TEST(InsightCardText, LinksOnlyHttpsSourcesAsWritten)
{
    struct Case {
        const char *name;
        QString text;
        QList<InsightSource> sources;
        QString expected;
    };
    const QList<Case> cases{
        {"same source twice", QStringLiteral("A [s1] and [s1]."), {source("s1", "https://a.example/x")},
            QStringLiteral("A [s1](https://a.example/x) and [s1](https://a.example/x).")},
        {"other scheme stays literal", QStringLiteral("A [s1]."), {source("s1", "http://a.example/")},
            QStringLiteral("A [s1].")},
        {"upper-case scheme stays literal", QStringLiteral("A [s1]."), {source("s1", "HTTPS://a.example/")},
            QStringLiteral("A [s1].")},
        {"unparsable skipped, later applied", QStringLiteral("[bad] [s2]"),
            {source("bad", "https://exa mple.com/%zz"), source("s2", "https://b.example/")},
            QStringLiteral("[bad] [s2](https://b.example/)")},
        {"marker inside an existing link", QStringLiteral("[x]([s1])"), {source("s1", "https://a.example/")},
            QStringLiteral("[x]([s1](https://a.example/))")},
        {"case-sensitive marker", QStringLiteral("[S1]"), {source("s1", "https://a.example/")}, QStringLiteral("[S1]")},
        {"no sources", QStringLiteral("*plain*"), {}, QStringLiteral("*plain*")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(linkedInsightMarkdown(c.text, c.sources), c.expected) << c.name;
}

TEST(InsightCardText, BulletAndCodeKind)
{
    EXPECT_EQ(insightBulletText(QStringLiteral("x")), QStringLiteral("\u2022 x"));
    // Only the exact lower-case kind "code" counts as a code section.
    EXPECT_TRUE(isInsightCodeSection(QStringLiteral("code")));
    EXPECT_FALSE(isInsightCodeSection(QStringLiteral("Code")));
}

// The opening fence accepts python or py in either case, followed by trailing spaces and blank
// lines. python3, pycon, a fence with no language and an unclosed block all give nullopt, and only
// the first matching block is returned.
TEST(PythonTestText, FirstPythonBlock)
{
    struct Case {
        QString text;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {QStringLiteral("```python\nprint(1)\n```"), QStringLiteral("print(1)\n")},
        {QStringLiteral("```Python   \n\n\nx = 1\n```"), QStringLiteral("x = 1\n")},
        {QStringLiteral("```py\na\n``` and ```py\nb\n```"), QStringLiteral("a\n")},
        {QStringLiteral("```python3\nx\n```"), std::nullopt},
        {QStringLiteral("```pycon\nx\n```"), std::nullopt},
        {QStringLiteral("```\nx\n```"), std::nullopt},
        {QStringLiteral("```python\nnever closed"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(firstPythonBlock(c.text), c.expected) << c.text.toStdString();
}

TEST(PythonTestText, PrefillOrder)
{
    InsightEntry card;
    card.body = QStringLiteral("```python\nbody\n```");
    PromptEntry prompt;
    prompt.body = QStringLiteral("```python\nprompt body\n```");

    // Nothing on display.
    EXPECT_EQ(prefillPythonCode({}, {}), std::nullopt);
    // The body of an insight card is never searched.
    EXPECT_EQ(prefillPythonCode({card}, {}), std::nullopt);
    // Even though the card's body is never searched, the prompt's body is, so the block comes from
    // the prompt.
    EXPECT_EQ(prefillPythonCode({card}, {prompt}), QStringLiteral("prompt body\n"));
    // The card's sections come first, then the prompt's sections, then its body.
    InsightEntry withSection = card;
    withSection.sections = QList<AnswerSection>{section(QStringLiteral("no code")),
        section(QStringLiteral("```py\ncard\n```"))};
    PromptEntry promptWithSection = prompt;
    promptWithSection.sections = QList<AnswerSection>{section(QStringLiteral("```python\nprompt section\n```"))};
    // The card's first section has no code, so the search moves on to its second section before
    // looking at the prompt.
    EXPECT_EQ(prefillPythonCode({withSection}, {promptWithSection}), QStringLiteral("card\n"));
    EXPECT_EQ(prefillPythonCode({card}, {promptWithSection}), QStringLiteral("prompt section\n"));
    // Only the last card and the last prompt count.
    EXPECT_EQ(prefillPythonCode({withSection, card}, {}), std::nullopt);
}

// Starts from a gate that can run and changes one field per case. Code may have up to 8,000 units,
// checks up to 4,000 and the question up to 2,000. 1,000 emoji are 2,000 UTF-16 units and pass, so
// lengths are counted in UTF-16 units.
TEST(PythonTestText, CannotRunTests)
{
    PythonTestGate ready;
    ready.code = QStringLiteral("print(1)");
    ready.active = true;
    ready.mode = InsightMode::onDemand;
    EXPECT_FALSE(cannotRunPythonTests(ready));

    struct Case {
        const char *name;
        std::function<void(PythonTestGate &)> change;
        bool blocked;
    };
    const QList<Case> cases{
        {"blank code", [](PythonTestGate &g) { g.code = QStringLiteral("  \n"); }, true},
        {"code 8,001 units", [](PythonTestGate &g) { g.code = QString(8001, u'x'); }, true},
        {"code 8,000 units", [](PythonTestGate &g) { g.code = QString(8000, u'x'); }, false},
        {"checks 4,001 units", [](PythonTestGate &g) { g.checks = QString(4001, u'x'); }, true},
        {"question 2,001 units", [](PythonTestGate &g) { g.question = QString(2001, u'x'); }, true},
        {"question 2,000 units in surrogates",
            [](PythonTestGate &g) { g.question = QStringLiteral("\U0001F600").repeated(1000); },
            false},
        {"empty question", [](PythonTestGate &g) { g.question.clear(); }, false},
        {"running", [](PythonTestGate &g) { g.running = true; }, true},
        {"inactive", [](PythonTestGate &g) { g.active = false; }, true},
        {"paused", [](PythonTestGate &g) { g.paused = true; }, true},
        {"mode off", [](PythonTestGate &g) { g.mode = InsightMode::off; }, true},
    };
    for (const Case &c : cases) {
        PythonTestGate gate = ready;
        c.change(gate);
        EXPECT_EQ(cannotRunPythonTests(gate), c.blocked) << c.name;
    }
}

TEST(PythonTestText, EvidenceTexts)
{
    PythonExecution execution;
    execution.status = QStringLiteral("complete");
    execution.codeHash = QStringLiteral("0123456789abcdef");
    // Only the exact lower-case status "complete" counts as observed, and the snapshot title shows
    // at most the first 12 characters of the hash.
    EXPECT_EQ(pythonEvidenceStatus(execution), QStringLiteral("Python execution observed \u00b7 inspect test results below"));
    execution.status = QStringLiteral("Complete");
    EXPECT_EQ(pythonEvidenceStatus(execution), QStringLiteral("Python execution not verified"));
    EXPECT_EQ(pythonSnapshotTitle(execution), QStringLiteral("Code snapshot \u00b7 0123456789ab"));
    execution.codeHash = QStringLiteral("abc");
    EXPECT_EQ(pythonSnapshotTitle(execution), QStringLiteral("Code snapshot \u00b7 abc"));

    PythonToolCall call;
    call.status = QStringLiteral("completed");
    EXPECT_EQ(pythonCallTitle(call), QStringLiteral("Executed script & output \u00b7 completed"));
    EXPECT_EQ(pythonCallOutput(call), QStringLiteral("No execution output returned."));
    call.logs = QStringLiteral("ok\n");
    EXPECT_EQ(pythonCallOutput(call), QStringLiteral("ok\n"));
    // The counter shows the length even above the 8,000 limit, and it formats the limit with a
    // thousands separator.
    EXPECT_EQ(pythonCodeCounter(QString(8123, u'x')), QStringLiteral("Python code \u00b7 8123/8,000"));
}

// A run with question Q and 4000 ms elapsed, which is where the 4.0 s in the run labels comes
// from.
InsightRun run(std::optional<InsightOutcome> outcome)
{
    InsightRun value;
    value.id = QUuid::createUuid();
    value.question = QStringLiteral("Q");
    value.outcome = outcome;
    value.elapsedMs = 4000;
    return value;
}

QStringList texts(const InsightReportText &report)
{
    QStringList result;
    for (const InsightReportLine &line : report.lines)
        result.append(line.text);
    return result;
}

// Insights without any runs still give an empty report.
TEST(InsightReportText, EmptyWithoutRuns)
{
    EXPECT_TRUE(InsightReportText::of(std::nullopt).empty);
    SessionAnalysis onlyInsights;
    onlyInsights.insights.append(InsightEntry{});
    EXPECT_TRUE(InsightReportText::of(onlyInsights).empty);
}

TEST(InsightReportText, Durations)
{
    // Milliseconds are shown as seconds with one decimal, 1234 giving 1.2 s, and a missing
    // duration is shown as an em dash.
    EXPECT_EQ(reportDuration(1234.0), QStringLiteral("1.2 s"));
    EXPECT_EQ(reportDuration(std::nullopt), QStringLiteral("\u2014"));
}

TEST(InsightReportText, SummaryLines)
{
    InsightRun displayed = run(InsightOutcome::displayed);
    displayed.inputTokens = 10;
    displayed.outputTokens = 5;
    displayed.toolCalls = 1;
    displayed.usageComplete = true;
    displayed.estimatedCostUSD = 0.01234;
    displayed.displayedMs = 1500;
    displayed.researchMs = 800;
    InsightRun stale = run(InsightOutcome::stale);
    stale.usageComplete = true;
    InsightRun cancelled = run(InsightOutcome::cancelled);
    cancelled.usageComplete = true;
    SessionAnalysis analysis = SessionAnalysis::make({}, {displayed, stale, cancelled});
    InsightReport &report = analysis.performance_report;
    report.total = 3;
    // The outcomes are given out of order but are expected alphabetically in the output. With a
    // single latency sample, P95 reads Insufficient samples.
    report.outcomes = {{QStringLiteral("stale"), 1}, {QStringLiteral("displayed"), 1}, {QStringLiteral("cancelled"), 1}};
    report.latency = LatencySummary::of({1500});
    report.analysisOnly = LatencySummary::of({1500});
    report.searched = {};
    report.cached = {};
    report.python.reset();

    const QStringList lines = texts(InsightReportText::of(analysis));
    const QStringList expected{
        QStringLiteral("3 tasks \u00b7 1 displayed"),
        QStringLiteral("Mean 1.5 s \u00b7 P50 1.5 s \u00b7 P95 Insufficient samples \u00b7 Longest 1.5 s"),
        QStringLiteral("Latency statistics include displayed results only. All other outcomes are listed below."),
        QStringLiteral("cancelled: 1"),
        QStringLiteral("displayed: 1"),
        QStringLiteral("stale: 1"),
        QStringLiteral("Analysis only: 1 displayed \u00b7 P50 1.5 s \u00b7 P95 Insufficient samples"),
        QStringLiteral("Web search: 0 displayed \u00b7 P50 \u2014 \u00b7 P95 Insufficient samples"),
        QStringLiteral("Cached research: 0 displayed \u00b7 P50 \u2014 \u00b7 P95 Insufficient samples"),
        QStringLiteral("Python tests: 0 displayed \u00b7 P50 \u2014 \u00b7 P95 Insufficient samples"),
        QStringLiteral("Known usage: 10 input tokens \u00b7 5 output tokens \u00b7 1 searches \u00b7 0 Python calls"),
        QStringLiteral("Estimated cost: $0.0123 \u00b7 Partial statistics"),
        QStringLiteral("Several tasks became stale before completion. Review question changes and task duration."),
        QStringLiteral("More observed time was spent on web research than synthesis."),
    };
    EXPECT_EQ(lines, expected);
}

TEST(InsightReportText, NotesAndUsageRules)
{
    struct Case {
        const char *name;
        int runs;
        int staleRuns;
        std::optional<double> research;
        std::optional<double> synthesis;
        bool usageAbsentOnOne;
        bool staleNote;
        bool researchNote;
    };
    // The cases place the stale note's threshold between two and three stale runs of nine.
    // Research time equal to synthesis time gives no research note, and one run without complete
    // usage marks the known usage as partial.
    const QList<Case> cases{
        {"three of nine stale", 9, 3, std::nullopt, std::nullopt, false, true, false},
        {"two of nine stale", 9, 2, std::nullopt, std::nullopt, false, false, false},
        {"research equals synthesis", 2, 0, 500.0, 500.0, false, false, false},
        {"research without synthesis", 2, 0, 1.0, std::nullopt, true, false, true},
    };
    for (const Case &c : cases) {
        QList<InsightRun> runs;
        for (int i = 0; i < c.runs; ++i) {
            InsightRun r = run(i < c.staleRuns ? InsightOutcome::stale : InsightOutcome::displayed);
            r.usageComplete = true;
            r.researchMs = c.research;
            r.synthesisMs = c.synthesis;
            runs.append(r);
        }
        if (c.usageAbsentOnOne)
            runs[0].usageComplete.reset();
        const QStringList lines = texts(InsightReportText::of(SessionAnalysis::make({}, runs)));
        EXPECT_EQ(lines.contains(QStringLiteral(
                      "Several tasks became stale before completion. Review question changes and task duration.")),
            c.staleNote)
            << c.name;
        EXPECT_EQ(lines.contains(QStringLiteral("More observed time was spent on web research than synthesis.")),
            c.researchNote)
            << c.name;
        EXPECT_EQ(lines.filter(QStringLiteral("Known usage")).value(0).endsWith(QStringLiteral(" \u00b7 Partial statistics")),
            c.usageAbsentOnOne)
            << c.name;
        // None of these runs carries a cost, so every case shows the cost as unavailable.
        EXPECT_TRUE(lines.contains(QStringLiteral("Estimated cost unavailable \u00b7 no complete usage and rate card")))
            << c.name;
    }
}

TEST(InsightReportText, RunEntries)
{
    InsightRun open = run(std::nullopt);
    InsightRun requested = run(InsightOutcome::displayed);
    requested.displayedMs = 2500;
    requested.pythonRequested = true;
    requested.inputTokens = 7;
    requested.firstTextMs = 900;
    InsightRun counted = run(InsightOutcome::displayed);
    counted.pythonCalls = 1;
    const InsightReportText report = InsightReportText::of(SessionAnalysis::make({}, {open, requested, counted}));
    ASSERT_EQ(report.runs.size(), 3);
    // A run with no outcome is labelled interrupted and timed by its elapsedMs, and each missing
    // timing or usage value shows as an em dash or unknown.
    EXPECT_EQ(report.runs[0].label, QStringLiteral("Q \u00b7 interrupted \u00b7 4.0 s"));
    EXPECT_EQ(report.runs[0].timings, QStringLiteral("Research \u2014 \u00b7 Synthesis \u2014 \u00b7 First text \u2014"));
    EXPECT_EQ(report.runs[0].usage, QStringLiteral("gpt-6-luna \u00b7 medium \u00b7 Input unknown \u00b7 Output unknown "
                                                   "\u00b7 Searches unknown \u00b7 Python not requested"));
    EXPECT_EQ(report.runs[1].label, QStringLiteral("Q \u00b7 displayed \u00b7 2.5 s"));
    EXPECT_EQ(report.runs[1].timings, QStringLiteral("Research \u2014 \u00b7 Synthesis \u2014 \u00b7 First text 0.9 s"));
    // pythonRequested without a pythonCalls count reads Python unknown, while a count of 1 reads
    // Python 1 even though Python was not marked as requested.
    EXPECT_TRUE(report.runs[1].usage.endsWith(QStringLiteral("Python unknown")));
    EXPECT_TRUE(report.runs[1].usage.contains(QStringLiteral("Input 7 \u00b7")));
    EXPECT_TRUE(report.runs[2].usage.endsWith(QStringLiteral("Python 1")));
}

} // namespace insight_view_text_test
