/*
 * Checks HistoryText's text functions on records built in the test, with no widgets: which
 * interviews a replica shows for a query and in what order, the lines on a history card, review
 * status lines, delete confirmations, transcript headings and the file name offered for an export.
 * `entry` builds a SyncedInterview from the harness conversation with a title, a date and a
 * pending-delete flag. `titles` reduces a result list to its titles so whole orderings can be
 * compared in one expectation.
 */
#include "app/history/HistoryText.h"

#include "support/AccountHarness.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;

namespace history_text_test {

SyncedInterview entry(int n, const QString &title, const QString &date, bool pendingDelete = false)
{
    SyncedInterview synced;
    // Each entry gets its own numbered id, so entries with equal titles or dates still stay apart.
    synced.record = conversation(numbered(n));
    synced.record.title = title;
    synced.record.interviewed_on = date;
    synced.pendingDelete = pendingDelete;
    return synced;
}

QStringList titles(const QList<SyncedInterview> &entries)
{
    QStringList out;
    for (const SyncedInterview &e : entries)
        out.append(e.record.title);
    return out;
}

TEST(HistoryText, TheVisibleListSearchesTitlesOnlyAndSortsByDateNewestFirst)
{
    AccountReplica replica;
    replica.interviews = {
        entry(1, u"Acme · SYSTEM design"_qs, u"2025-02-01"_qs),
        entry(2, u"Undated chat"_qs, u""_qs),
        entry(3, u"Globex behavioural"_qs, u"2025-03-01"_qs),
        entry(4, u"Second same day"_qs, u"2025-02-01"_qs),
        entry(5, u"Deleted system design"_qs, u"2025-04-01"_qs, true),
        entry(6, u"Café onsite"_qs, u"2025-01-01"_qs),
    };
    // The company of "Undated chat" contains "System", so the "system" query finding only the Acme
    // title shows companies are not searched.
    replica.interviews[1].record.company = u"System Corp"_qs;

    struct Case {
        QString query;
        QStringList expected;
    };
    // Worked ordering for an empty query: Globex has the newest date, the two entries sharing a
    // date follow in replica order (Acme, then Second same day), then Café, and the undated chat
    // comes last; the pending deletion is left out even though its date is the newest.
    const QList<Case> cases {
        // Equal dates keep the replica's order; an empty date sorts after every dated one.
        {u""_qs,
            {u"Globex behavioural"_qs, u"Acme · SYSTEM design"_qs, u"Second same day"_qs, u"Café onsite"_qs,
                u"Undated chat"_qs}},
        // Case-insensitive; company and pending deletions are not found.
        {u"system"_qs, {u"Acme · SYSTEM design"_qs}},
        {u"Engineer"_qs, {}},
        // The query is not trimmed.
        {u" "_qs,
            {u"Globex behavioural"_qs, u"Acme · SYSTEM design"_qs, u"Second same day"_qs, u"Café onsite"_qs,
                u"Undated chat"_qs}},
        {u"Undated"_qs, {u"Undated chat"_qs}},
        // Canonically equivalent forms match; accents count.
        {QStringLiteral("cafe\u0301"), {u"Café onsite"_qs}},
        {u"cafe"_qs, {}},
        {u"nothing like it"_qs, {}},
    };
    // The query is printed on failure so a failing case can be told apart from the others.
    for (const Case &c : cases)
        EXPECT_EQ(titles(HistoryText::visible(replica, c.query)), c.expected) << c.query.toStdString();
}

TEST(HistoryText, CardLines)
{
    CloudInterview record = conversation(numbered(1));
    struct Case {
        QString date, company, role, expected;
    };
    // Empty parts are dropped and the rest joined with " · "; a company of one space is not empty,
    // so the last case gives " " + " · " + "Engineer".
    const QList<Case> cases {
        {u"2025-02-28"_qs, u"Acme"_qs, u"Engineer"_qs, u"2025-02-28 · Acme · Engineer"_qs},
        {u"2025-02-28"_qs, u""_qs, u""_qs, u"2025-02-28"_qs},
        {u""_qs, u"Acme"_qs, u""_qs, u"Acme"_qs},
        {u""_qs, u" "_qs, u"Engineer"_qs, u"  · Engineer"_qs},
    };
    for (const Case &c : cases) {
        record.interviewed_on = c.date;
        record.company = c.company;
        record.role = c.role;
        EXPECT_EQ(HistoryText::details(record), c.expected);
    }

    SyncedInterview synced;
    synced.record = conversation(numbered(2));
    // The suffix follows the flag and the upload: false gives "Local", true before upload gives
    // "Waiting to sync", and true after upload gives "Synced".
    EXPECT_EQ(HistoryText::counts(synced, false), u"1 transcript entries · 0 AI prompts · Local"_qs);
    EXPECT_EQ(HistoryText::counts(synced, true), u"1 transcript entries · 0 AI prompts · Waiting to sync"_qs);
    synced.uploaded = true;
    EXPECT_EQ(HistoryText::counts(synced, true), u"1 transcript entries · 0 AI prompts · Synced"_qs);

    AccountReplica replica;
    EXPECT_EQ(HistoryText::reviewLine(replica, synced.id()), u"Report pending upload, or not recorded"_qs);
    EXPECT_EQ(HistoryText::overviewStatus(replica, synced.id()), u"No evaluation report for this older session."_qs);
    // Another session's state comes first in the list, so the lines below must come from the state
    // whose id matches.
    replica.reviews = QList<ReviewState> {ReviewState::uploading(numbered(9)), ReviewState::uploading(synced.id())};
    EXPECT_EQ(HistoryText::reviewLine(replica, synced.id()), u"Report · uploading evidence"_qs);
    EXPECT_EQ(HistoryText::overviewStatus(replica, synced.id()), u"Report · uploading evidence"_qs);
}

TEST(HistoryText, ConfirmationsAndHeadings)
{
    EXPECT_EQ(HistoryText::deleteMessage(u"Acme"_qs, false),
        u"Delete ‘Acme’ and its transcript, AI prompts and analysis? This cannot be undone. Exported files are "
        "unaffected."_qs);
    EXPECT_TRUE(HistoryText::deleteMessage(u"Acme"_qs, true)
                    .endsWith(u"unaffected. The deletion syncs to your account on this computer and web."_qs));
    EXPECT_EQ(HistoryText::detailDeleteMessage(false),
        u"This removes the saved history from this computer. Exported files are not affected."_qs);

    Transcript mine {u"s"_qs, Speaker::candidate, u"Hi"_qs, true, 65};
    // 65 seconds is written as minutes and seconds, 01:05, after "You" for the candidate.
    EXPECT_EQ(HistoryText::transcriptHeading(mine), u"You · 01:05"_qs);
    mine.speaker = Speaker::interviewer;
    EXPECT_EQ(HistoryText::transcriptHeading(mine), u"Interviewer · 01:05"_qs);
}

TEST(HistoryText, TheProposedExportNameKeepsTheDateButNeverNamesAnotherFolder)
{
    // The date is kept as it is, spaces included, but "/", "\" and the newline come out as "-",
    // and "../../etc/x" becomes "-.-..-etc-x", so the result stays one file name.
    const QList<std::pair<QString, QString>> cases {
        {u"2025-02-28"_qs, u"brivane-interview-2025-02-28.json"_qs},
        {u""_qs, u"brivane-interview-.json"_qs},
        {u"28 Feb 2025"_qs, u"brivane-interview-28 Feb 2025.json"_qs},
        {u"../../etc/x"_qs, u"brivane-interview--.-..-etc-x.json"_qs},
        {QStringLiteral("a\\b\nc"), u"brivane-interview-a-b-c.json"_qs},
    };
    for (const auto &[date, expected] : cases)
        EXPECT_EQ(HistoryText::proposedExportName(date), expected) << date.toStdString();
}

} // namespace history_text_test
