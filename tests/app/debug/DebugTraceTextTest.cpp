// The rows and texts of the debug window as functions of the trace.
#include "app/debug/DebugTraceText.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace brivane;

namespace debug_trace_text_test {

// A prompt entry has a request body and an empty request path. Only entries like this are counted
// by the request summary.
DebugTraceEntry prompt(const QString &title)
{
    DebugTraceEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = title;
    entry.request = QStringLiteral("{}");
    entry.requestPath = QString();
    return entry;
}

// A decision record has a detail and no request, so it never counts as a prompt.
DebugTraceEntry record(const QString &title)
{
    DebugTraceEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = title;
    entry.detail = QStringLiteral("detail");
    return entry;
}

// A request event whose path picks its kind: an empty path is a prompt, while the "/input_tokens"
// path below is not.
ModelTraceEvent request(const QString &path, const QString &body)
{
    ModelTraceEvent event;
    event.id = QUuid::createUuid();
    event.path = path;
    event.body = body;
    return event;
}

TEST(DebugTraceText, MinimalShowsOnlyModelPromptsAndDetailedEverythingInStoreOrder)
{
    DebugTraceStore trace;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    trace.record(u"Question routed"_qs, u"Info"_qs, u"first"_qs, std::nullopt, std::nullopt, QUuid::createUuid(), now);
    trace.receive(request(QString(), u"{\"input\":\"a\"}"_qs), now, false);
    trace.receive(request(u"/input_tokens"_qs, u"{}"_qs), now, false); // a token count, not a prompt
    trace.record(u"Answer shown"_qs, u"Info"_qs, u"second"_qs, std::nullopt, std::nullopt, QUuid::createUuid(), now);

    // Minimal keeps only the one prompt out of four stored items. Detailed returns the store's
    // entries unchanged and in the same order.
    const auto minimal = DebugTraceText::visibleEntries(trace, false);
    ASSERT_EQ(minimal.size(), 1);
    EXPECT_EQ(minimal.first().title, u"Generate · Responses"_qs);
    EXPECT_EQ(DebugTraceText::visibleEntries(trace, true), trace.entries());
    EXPECT_EQ(DebugTraceText::countLine(trace, false, minimal.size()), u"Recorded model requests · 1"_qs);
    // The Detailed count line shows all four records, the retained bytes divided by 1024 with
    // integer division, and the removed count.
    EXPECT_EQ(DebugTraceText::countLine(trace, true, trace.entries().size()),
        QStringLiteral("Bounded view · 4 records · %1 KB · 0 older records removed").arg(trace.retainedBytes() / 1024));
}

TEST(DebugTraceText, OnlyDiagnosticRecordsLeaveMinimalEmpty)
{
    DebugTraceStore trace;
    trace.record(u"Session event"_qs, u"Info"_qs, u"x"_qs, std::nullopt, std::nullopt, QUuid::createUuid(),
        QDateTime::currentDateTimeUtc());
    // With only a diagnostic record stored, Minimal is empty and the summary is an empty string.
    EXPECT_TRUE(DebugTraceText::visibleEntries(trace, false).isEmpty());
    EXPECT_EQ(DebugTraceText::countLine(trace, false, 0), u"Recorded model requests · 0"_qs);
    EXPECT_EQ(DebugTraceText::requestSummary(trace.entries()), QString());
    EXPECT_EQ(DebugTraceText::emptyText(false, false),
        u"No model requests in this view. Try Detailed for routing decisions and errors."_qs);
    EXPECT_EQ(DebugTraceText::emptyText(false, true), u"No records in this view."_qs);
    // A true first argument gives the loading text whether the second argument is false or true.
    EXPECT_EQ(DebugTraceText::emptyText(true, false), u"Loading session records…"_qs);
    EXPECT_EQ(DebugTraceText::emptyText(true, true), u"Loading session records…"_qs);
}

// The kind is the first non-empty, trimmed piece before a "·". Kinds are counted and listed in
// ascending order, so "generate 1" comes before "interpret 2".
TEST(DebugTraceText, TheSummaryCountsPromptsByKindInAscendingOrder)
{
    struct Case {
        QList<DebugTraceEntry> entries;
        QString summary;
    };
    const QList<Case> cases = {
        {{}, QString()},
        {{prompt(u"interpret · Responses"_qs), prompt(u"generate · Responses"_qs), prompt(u"interpret · Responses"_qs)},
            u"generate 1 · interpret 2"_qs},
        // Decision records are not counted; blanks and tabs around the kind go.
        {{record(u"interpret · routed"_qs), prompt(u" \tInsight\t · Responses"_qs)}, u"Insight 1"_qs},
        // An empty piece before the first "·" is skipped.
        {{prompt(u"· Python · Responses"_qs)}, u"Python 1"_qs},
        // Nothing but separators and blanks names no kind.
        {{prompt(u" · · "_qs), prompt(u"Generate"_qs)}, u"Generate 1"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DebugTraceText::requestSummary(c.entries), c.summary) << c.summary.toStdString();
}

TEST(DebugTraceText, TitlesAndStatusLines)
{
    DebugTraceEntry entry = prompt(u"Generate · Responses · Responses"_qs);
    // Without the second flag, every "Responses" in the title becomes "Prompt", not only the first
    // one.
    EXPECT_EQ(DebugTraceText::title(entry, false), u"Generate · Prompt · Prompt"_qs);
    EXPECT_EQ(DebugTraceText::title(entry, true), u"Generate · Responses · Responses"_qs);

    entry.status = u"HTTP 200"_qs;
    EXPECT_EQ(DebugTraceText::statusLine(entry), u"HTTP 200"_qs);
    entry.repeats = 2;
    // Fields join with " · ". A repeat count of 2 adds "×2".
    EXPECT_EQ(DebugTraceText::statusLine(entry), u"HTTP 200 · ×2"_qs);
    entry.elapsed = 1.234;
    entry.repeats = 3;
    entry.groupID = QUuid(u"abcdef12-3456-7890-abcd-ef1234567890"_qs);
    // An elapsed time of 1.234 prints with two decimals as "1.23 s". The group shows the first six
    // hex digits of the id in upper case.
    EXPECT_EQ(DebugTraceText::statusLine(entry), u"HTTP 200 · 1.23 s · ×3 · group ABCDEF"_qs);
}

TEST(DebugTraceText, TheModelLineFollowsTheAccountsQuickChoice)
{
    // Without preferences the default model line is used; with them, the quick choice's two fields
    // are joined by " / ".
    EXPECT_EQ(DebugTraceText::modelLine(std::nullopt), u"gpt-6.1-sol / low · Cloud AI · brivane account"_qs);
    ModelPreferences preferences;
    preferences.quick = ModelChoice {u"some-model"_qs, u"high"_qs};
    EXPECT_EQ(DebugTraceText::modelLine(preferences), u"some-model / high · Cloud AI · brivane account"_qs);
}

} // namespace debug_trace_text_test
