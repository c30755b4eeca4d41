/*
 * Drives a shown HistoryView built over an AccountHarness account, a fake file chooser and a fake
 * URL opener: the card list and its search, deletion behind a confirmation, sync and review state
 * on the cards, sign-out closing open dialogs, the detail sheet's tabs, JSON export to a chosen
 * path, and a layout check of every tab. HistoryServices carries the fakes, the fake server's URL
 * and a fixed clock into the view. Cards are found by their first line, which is the title. Each
 * test first signs in, or starts signed out and waits for loading to end, before saving interviews
 * and opening the view.
 */
#include "app/history/HistoryView.h"
#include "app/debug/LayoutCheck.h"
#include "app/diagnostics/DiagnosticExport.h"
#include "app/history/HistoryCard.h"
#include "app/history/HistoryDetailView.h"
#include "app/history/HistoryText.h"
#include "app/insights/InsightCard.h"
#include "app/kit/WorkspaceEmpty.h"
#include "app/look/DisclosureGroup.h"
#include "app/review/EvidenceEntryList.h"
#include "app/review/SessionEvidenceView.h"
#include "app/review/SessionReviewView.h"
#include "platform/files/FakeFileChooser.h"
#include "platform/system/FakeUrlOpener.h"

#include "support/AccountHarness.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace history_view_test {

// The fixed clock value, so exported_at in the written file is always the same string.
const QDateTime exportMoment(QDate(2025, 3, 1), QTime(12, 30, 15), Qt::UTC);

// Matches the exact button text and gives null when no button matches, or when the match is not a
// QPushButton.
QPushButton *buttonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

CloudInterview dated(int n, const QString &title, const QString &date)
{
    CloudInterview record = conversation(numbered(n));
    record.title = title;
    record.interviewed_on = date;
    return record;
}

// A finished session's journal on disk with `count` events: every third body spans lines,
// every seventh is one long line.
void writeEvidence(const QUuid &owner, const CloudInterview &record, int count)
{
    // A ManualClock and a predicate that accepts any int, so the journal does not depend on real
    // time.
    SessionJournal::Environment quiet {std::make_shared<ManualClock>(), [](int) { return true; }};
    SessionJournal journal(owner, record, std::nullopt, quiet);
    for (int i = 0; i < count; ++i) {
        QString body = u"{\"step\": %1}"_qs.arg(i);
        // Every third event gets a body of several lines.
        if (i % 3 == 0)
            body = u"{\n  \"question\": \"Tell me about a hard bug.\",\n  \"step\": %1\n}"_qs.arg(i);
        // Assigned after the line above, so a step divisible by both 3 and 7, such as 0 or 21,
        // gets the long single line. Steps 0, 3 and 10 give one of each kind, which the layout
        // test opens.
        if (i % 7 == 0)
            body = u"{\"context\": \""_qs + u"interviewer-asked-about-caching-"_qs.repeated(30) + u"\"}"_qs;
        // Event times step by 3.5 seconds; even steps are decisions and odd steps requests.
        journal.append(i * 3.5, i % 2 == 0 ? u"decision"_qs : u"request"_qs, u"interpret · sent %1"_qs.arg(i), body,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, newUuid());
    }
    // Finishing is awaited, so the journal is complete on disk before any view reads it.
    QCoro::waitFor(journal.finish(record));
}

class HistoryViewTest : public AccountHarness
{
protected:
    void TearDown() override
    {
        // The view is destroyed before the account it was built with, and events then run for 20
        // ms so deferred deletions finish inside the test.
        view.reset();
        account.reset();
        processEventsFor(20ms);
    }

    HistoryServices services()
    {
        // The shared fakes are handed in, so tests can queue save answers and read back the save
        // requests the view made.
        HistoryServices s;
        s.fileChooser = files;
        s.urlOpener = opener;
        s.serviceBaseUrl = server.baseUrl();
        s.now = [] { return exportMoment; };
        return s;
    }

    void signedIn()
    {
        storeCredential(credentialFor(alice));
        make().start();
        settle();
        // The sign-in must have produced a user; the tests that follow rely on the signed-in note
        // and the sync button.
        ASSERT_TRUE(account->user().has_value());
    }

    void signedOut()
    {
        make().start();
        // The start-up read would replace what the test saves meanwhile.
        ASSERT_TRUE(waitUntil([this] { return !account->loading(); }));
    }

    HistoryView &open()
    {
        // Each call replaces the previous view, so a loop can reopen the view with fresh state.
        view = std::make_unique<HistoryView>(account.get(), services());
        view->resize(900, 1400);
        view->show();
        return *view;
    }

    QStringList titles() const
    {
        QStringList out;
        // The first line of each card is its title, in the order the view shows them.
        for (HistoryCard *card : view->cards())
            out.append(card->lines().first());
        return out;
    }

    HistoryCard *card(const QString &title) const
    {
        for (HistoryCard *c : view->cards()) {
            if (c->lines().first() == title)
                return c;
        }
        return nullptr;
    }

    HistoryDetailView &detailOf(const QString &title)
    {
        // Opening goes through the card's button, as a user would, and the view's current detail
        // is returned.
        card(title)->openButton()->click();
        EXPECT_NE(view->detail(), nullptr);
        return *view->detail();
    }

    // Fixture fields are shared with services(), so whatever a test sets on these fakes is what
    // the view sees.
    std::shared_ptr<FakeFileChooser> files = std::make_shared<FakeFileChooser>();
    std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
    std::unique_ptr<HistoryView> view;
};

TEST_F(HistoryViewTest, AnEmptyLocalHistoryShowsTheNoteAndTheEmptyState)
{
    signedOut();
    open();
    // Signed out, the local note shows and no sync button exists at all.
    EXPECT_EQ(view->noteLabel()->text(), HistoryText::localNote);
    EXPECT_EQ(view->syncButton(), nullptr);
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_TRUE(view->cards().isEmpty());
    EXPECT_EQ(view->searchField()->placeholderText(), u"Search conversation titles…"_qs);
}

TEST_F(HistoryViewTest, TheSearchFiltersAndAnUnmatchedQueryShowsTheEmptyState)
{
    signedOut();
    account->saveInterview(dated(1, u"Acme onsite"_qs, u"2025-01-10"_qs));
    account->saveInterview(dated(2, u"Globex screen"_qs, u"2025-02-10"_qs));
    open();
    // Newest date first, the same order HistoryText::visible gives.
    EXPECT_EQ(titles(), (QStringList {u"Globex screen"_qs, u"Acme onsite"_qs}));
    EXPECT_FALSE(view->emptyState()->isVisible());
    // The lines after the title are details, review status and counts; this record has no review
    // state and is not uploaded.
    EXPECT_EQ(card(u"Acme onsite"_qs)->lines().mid(1),
        (QStringList {u"2025-01-10 · Acme · Engineer"_qs, u"Report pending upload, or not recorded"_qs,
            u"1 transcript entries · 0 AI prompts · Local"_qs}));

    // Searching is case-insensitive, and a query that finds nothing shows the empty state in place
    // of cards.
    view->searchField()->setText(u"ACME"_qs);
    EXPECT_EQ(titles(), QStringList {u"Acme onsite"_qs});
    view->searchField()->setText(u"Initech"_qs);
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(view->emptyState()->isVisible());
}

TEST_F(HistoryViewTest, DeletingAsksFirstAndALocalDeletionLeavesTheReplica)
{
    signedOut();
    account->saveInterview(dated(1, u"Acme onsite"_qs, u"2025-01-10"_qs));
    open();

    card(u"Acme onsite"_qs)->deleteButton()->click();
    // A pending deletion is recorded while the alert is open.
    ASSERT_NE(view->deleteAlert(), nullptr);
    EXPECT_EQ(view->deleteAlert()->informativeText(), HistoryText::deleteMessage(u"Acme onsite"_qs, false));
    ASSERT_TRUE(view->pendingDeletion().has_value());
    buttonOf(view->deleteAlert(), u"Cancel"_qs)->click();
    // Cancelling clears the pending deletion on a later event, hence the wait, and the card stays.
    ASSERT_TRUE(waitUntil([this] { return !view->pendingDeletion().has_value(); }));
    EXPECT_EQ(titles(), QStringList {u"Acme onsite"_qs});

    card(u"Acme onsite"_qs)->deleteButton()->click();
    buttonOf(view->deleteAlert(), u"Delete permanently"_qs)->click();
    ASSERT_TRUE(waitUntil([this] { return titles().isEmpty(); }));
    // Signed out, confirming removes the interview from the replica altogether.
    EXPECT_TRUE(account->replica().interviews.isEmpty());
    EXPECT_FALSE(view->pendingDeletion().has_value());
}

TEST_F(HistoryViewTest, SignedInCardsFollowTheSyncAndTheReviewState)
{
    signedIn();
    const CloudInterview record = dated(1, u"Acme onsite"_qs, u"2025-01-10"_qs);
    account->saveInterview(record);
    open();
    EXPECT_EQ(view->noteLabel()->text(), HistoryText::signedInNote);
    ASSERT_NE(view->syncButton(), nullptr);
    // Signed in but not yet synced, the counts line ends in "Waiting to sync".
    EXPECT_TRUE(card(u"Acme onsite"_qs)->lines().last().endsWith(u"· Waiting to sync"_qs));

    view->syncButton()->click();
    // The button is disabled while a sync is running and enabled again once the harness settles.
    EXPECT_FALSE(view->syncButton()->isEnabled());
    settle();
    EXPECT_TRUE(view->syncButton()->isEnabled());
    EXPECT_TRUE(card(u"Acme onsite"_qs)->lines().last().endsWith(u"· Synced"_qs));

    account->saveLocalReview(ReviewState::uploading(record.id));
    // Saving a review state changes the card's status line with no reopening of the view.
    EXPECT_EQ(card(u"Acme onsite"_qs)->lines().at(2), u"Report · uploading evidence"_qs);

    // Signed in, a deletion marks the entry; it leaves the list at once.
    card(u"Acme onsite"_qs)->deleteButton()->click();
    EXPECT_TRUE(view->deleteAlert()->informativeText().endsWith(
        u"The deletion syncs to your account on this computer and web."_qs));
    buttonOf(view->deleteAlert(), u"Delete permanently"_qs)->click();
    ASSERT_TRUE(waitUntil([this] { return titles().isEmpty(); }));
    // Marked for the next sync, or already gone with it.
    EXPECT_TRUE(std::ranges::all_of(
        account->replica().interviews, [](const SyncedInterview &entry) { return entry.pendingDelete; }));
    // A marked entry is not found by search either.
    view->searchField()->setText(u"Acme"_qs);
    EXPECT_TRUE(titles().isEmpty());
}

TEST_F(HistoryViewTest, SigningOutClosesTheSheetAndTheAlertButKeepsTheQuery)
{
    signedIn();
    account->saveInterview(dated(1, u"Acme onsite"_qs, u"2025-01-10"_qs));
    open();
    view->searchField()->setText(u"acme"_qs);
    // QPointer becomes null if the sheet or alert is deleted, so the wait below accepts either
    // closed or destroyed.
    QPointer<HistoryDetailView> detail = &detailOf(u"Acme onsite"_qs);
    card(u"Acme onsite"_qs)->deleteButton()->click();
    QPointer<QMessageBox> alert = view->deleteAlert();
    ASSERT_TRUE(alert && detail);

    // Settling first lets the start-up sync end before sign-out.
    settle();
    run(account->signOut());
    ASSERT_FALSE(account->user().has_value()) << account->message().toStdString();
    ASSERT_TRUE(waitUntil([&] {
        return (!alert || !alert->isVisible()) && (!detail || !detail->isVisible())
            && !view->pendingDeletion().has_value();
    }));
    // The query outlives sign-out, and the signed-out view has no sync button.
    EXPECT_EQ(view->query(), u"acme"_qs);
    EXPECT_EQ(view->syncButton(), nullptr);
}

TEST_F(HistoryViewTest, TheDetailShowsOverviewReviewAndTimeline)
{
    signedOut();
    CloudInterview record = dated(1, u"Acme onsite"_qs, u"2025-01-10"_qs);
    // The second entry's time of 65 gives the "You · 01:05" heading in the timeline.
    record.content.conversation.append(Transcript {u"s2"_qs, Speaker::candidate, u"I led the migration."_qs, true, 65});
    PromptEntry plain;
    plain.id = numbered(50);
    plain.title = u"Answer"_qs;
    plain.body = u"Lead with the result."_qs;
    plain.time = 5;
    PromptEntry bulleted = plain;
    bulleted.id = numbered(51);
    bulleted.title = u"Checks"_qs;
    bulleted.bullets = {u"one"_qs, u"two"_qs, u"three"_qs};
    // 70 seconds appears as 01:10 in the prompt heading below.
    bulleted.time = 70;
    record.content.prompts = {plain, bulleted};
    InsightEntry insight;
    insight.id = numbered(60);
    insight.title = u"Deeper"_qs;
    SessionAnalysis analysis;
    analysis.insights = {insight, insight};
    // The copy gets a new id so the two insight cards are distinct.
    analysis.insights[1].id = numbered(61);
    record.analysis = analysis;
    account->saveInterview(record);
    open();

    HistoryDetailView &detail = detailOf(u"Acme onsite"_qs);
    EXPECT_EQ(detail.tab(), u"Overview"_qs);
    // The timeline's own tab bar is hidden outside the Timeline tab.
    EXPECT_FALSE(detail.timelineBar()->isVisibleTo(&detail));
    EXPECT_EQ(detail.shownTexts(), (QStringList {HistoryText::noOverviewReview, HistoryText::overviewNote}));

    // The overview follows the account's review states.
    account->saveLocalReview(ReviewState::uploading(record.id));
    // The overview changes with a review state saved while the sheet is open.
    EXPECT_EQ(detail.shownTexts().first(), u"Report · uploading evidence"_qs);

    detail.tabBar()->setCurrentIndex(1);
    EXPECT_EQ(detail.tab(), u"Review"_qs);
    EXPECT_NE(detail.content()->findChild<SessionReviewView *>(), nullptr);

    detail.tabBar()->setCurrentIndex(2);
    EXPECT_TRUE(detail.timelineBar()->isVisibleTo(&detail));
    EXPECT_NE(detail.content()->findChild<SessionEvidenceView *>(), nullptr);
    // The transcript tab shows a heading, then the text, for each entry in order.
    EXPECT_EQ(detail.shownTexts(),
        (QStringList {
            u"Interviewer · 00:01"_qs, u"Tell me about yourself."_qs, u"You · 01:05"_qs, u"I led the migration."_qs}));

    detail.timelineBar()->setCurrentIndex(1);
    // A prompt shows its body and then each bullet after "• ".
    EXPECT_EQ(detail.shownTexts(),
        (QStringList {u"Answer · 00:05"_qs, u"Lead with the result."_qs, u"Checks · 01:10"_qs,
            u"Lead with the result."_qs, u"• one"_qs, u"• two"_qs, u"• three"_qs}));

    detail.timelineBar()->setCurrentIndex(2);
    EXPECT_EQ(detail.content()->findChildren<InsightCard *>().size(), 2);

    detail.timelineBar()->setCurrentIndex(3);
    // The record has no screen text, so that tab shows the fixed no-screen-text line.
    EXPECT_EQ(detail.shownTexts(), QStringList {HistoryText::noScreenText});

    // Switching the main tab keeps the timeline tab.
    detail.setTab(u"Overview"_qs);
    detail.setTab(u"Timeline"_qs);
    EXPECT_EQ(detail.timelineTab(), u"Screen text"_qs);

    detail.doneButton()->click();
    // Done closes the sheet and the view then drops its detail on a later event.
    ASSERT_TRUE(waitUntil([this] { return view->detail() == nullptr; }));
}

TEST_F(HistoryViewTest, EmptyTimelinesSayNothingWasSaved)
{
    signedOut();
    // Saved for its analysis alone (runs, no insight cards).
    CloudInterview record = conversation(numbered(1), {});
    record.analysis = analysisWithRun();
    account->saveInterview(record);
    open();
    HistoryDetailView &detail = detailOf(record.title);
    detail.setTab(u"Timeline"_qs);
    EXPECT_NE(detail.content()->findChild<SessionEvidenceView *>(), nullptr);
    // An empty conversation and no prompts give fixed lines on those tabs.
    EXPECT_EQ(detail.shownTexts(), QStringList {HistoryText::noTranscript});
    detail.setTimelineTab(u"AI prompts"_qs);
    EXPECT_EQ(detail.shownTexts(), QStringList {HistoryText::noPrompts});
    detail.setTimelineTab(u"Insights"_qs);
    // With no insights the tab shows no text and no cards.
    EXPECT_TRUE(detail.shownTexts().isEmpty());
    EXPECT_TRUE(detail.content()->findChildren<InsightCard *>().isEmpty());
}

TEST_F(HistoryViewTest, DeletingFromTheDetailClosesItAndTheEntryLeavesTheList)
{
    signedIn();
    account->saveInterview(dated(1, u"Acme onsite"_qs, u"2025-01-10"_qs));
    open();
    HistoryDetailView &detail = detailOf(u"Acme onsite"_qs);
    detail.deleteButton()->click();
    ASSERT_NE(detail.confirmation(), nullptr);
    // The detail's confirmation uses its own message for synced entries, not the card's.
    EXPECT_EQ(detail.confirmation()->informativeText(), HistoryText::deleteSyncedMessage);
    buttonOf(detail.confirmation(), u"Delete permanently"_qs)->click();
    // Confirming closes the sheet and removes the card, in either order.
    ASSERT_TRUE(waitUntil([this] { return view->detail() == nullptr && titles().isEmpty(); }));
    EXPECT_TRUE(std::ranges::all_of(
        account->replica().interviews, [](const SyncedInterview &entry) { return entry.pendingDelete; }));
}

TEST_F(HistoryViewTest, TheExportReplacesTheChosenFileWithTheDocumentFieldByField)
{
    signedIn();
    const QUuid id = numbered(7);
    CloudInterview record = conversation(id, u"Compare a/b tests."_qs);
    record.title = u"Acme onsite"_qs;
    record.analysis = analysisWithRun();
    record.content.screenText = u"SELECT 1"_qs;
    account->saveInterview(record);
    SessionReview stored;
    stored.rubric_version = u"stored-rubric"_qs;
    account->saveLocalReview(ReviewState::local(id, stored));
    // Writes a journal for the record, the single event whose body "Hello" appears below.
    writeJournal(alice, record);

    const QString path = QDir(TemporaryHome::home()).filePath(u"chosen.json"_qs);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous export");
    }
    files->saveAnswers = {path};
    open();
    HistoryDetailView &detail = detailOf(u"Acme onsite"_qs);
    detail.exportButton()->click();
    ASSERT_EQ(files->saveRequests.size(), 1);
    // The save panel is offered a name built from the record's date and only the json extension.
    EXPECT_EQ(files->saveRequests.first().proposedName, u"brivane-interview-2025-02-28.json"_qs);
    EXPECT_EQ(files->saveRequests.first().extensions, QStringList {u"json"_qs});
    // While the export runs the button is disabled and says "Exporting…", and it is restored
    // afterwards.
    EXPECT_TRUE(detail.exporting());
    EXPECT_EQ(detail.exportButton()->text(), u"Exporting…"_qs);
    EXPECT_FALSE(detail.exportButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !detail.exporting(); }, 10s));
    EXPECT_EQ(detail.exportError(), QString());
    EXPECT_FALSE(detail.errorLabel()->isVisibleTo(&detail));
    EXPECT_EQ(detail.exportButton()->text(), u"Export JSON + diagnostics…"_qs);
    EXPECT_TRUE(detail.exportButton()->isEnabled());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    const QJsonObject document = QJsonDocument::fromJson(raw).object();
    // Keys come back sorted; the record's title, company and role are not among them.
    EXPECT_EQ(document.keys(),
        (QStringList {u"analysis"_qs, u"conversation"_qs, u"demo"_qs, u"diagnostics"_qs, u"export_schema_version"_qs,
            u"prompts"_qs, u"review"_qs, u"screenText"_qs, u"session_id"_qs}));
    EXPECT_EQ(document["export_schema_version"], 2);
    EXPECT_EQ(document["session_id"], uuidUpper(id));
    EXPECT_EQ(document["demo"], false);
    EXPECT_EQ(document["conversation"][0]["text"], u"Compare a/b tests."_qs);
    EXPECT_TRUE(raw.contains(R"(a\/b tests)"));
    EXPECT_EQ(document["prompts"], QJsonArray());
    EXPECT_EQ(document["screenText"], u"SELECT 1"_qs);
    EXPECT_EQ(document["analysis"]["runs"][0]["question"], u"Why us?"_qs);
    EXPECT_EQ(document["review"]["rubric_version"], u"stored-rubric"_qs);

    const QJsonObject diagnostics = document["diagnostics"].toObject();
    EXPECT_EQ(diagnostics["schema_version"], 1);
    EXPECT_EQ(diagnostics["source"], u"local"_qs);
    EXPECT_EQ(diagnostics["event_count"], 1);
    ASSERT_EQ(diagnostics["events"].toArray().size(), 1);
    EXPECT_EQ(diagnostics["events"][0]["body"], u"Hello"_qs);
    // The journal lacks an environment event, so that is the only limitation.
    EXPECT_EQ(diagnostics["limitations"], QJsonArray {DiagnosticExport::noEnvironmentText});
    EXPECT_EQ(diagnostics["raw_audio_included"], false);
    EXPECT_EQ(diagnostics["images_included"], false);
    EXPECT_EQ(diagnostics["exported_at"], u"2025-03-01T12:30:15Z"_qs);
    EXPECT_EQ(diagnostics["request_metrics"].toObject().keys(),
        (QStringList {u"failed_responses"_qs, u"model_requests"_qs, u"quick_waits"_qs, u"successful_responses"_qs,
            u"unresolved_requests"_qs}));
    EXPECT_EQ(diagnostics["manifest"]["session_id"], uuidUpper(id));
    EXPECT_EQ(diagnostics["manifest"]["events"], 1);

    // It leaves the application's folder, so it keeps the default permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(HistoryViewTest, ACancelledPanelChangesNothingAndAFailedWriteShowsItsErrorWithoutAFile)
{
    signedOut();
    account->saveInterview(dated(1, u"Acme onsite"_qs, u""_qs));
    open();
    HistoryDetailView &detail = detailOf(u"Acme onsite"_qs);

    // No save answer is queued, so the panel returns nothing and the export never starts.
    detail.exportButton()->click();
    ASSERT_EQ(files->saveRequests.size(), 1);
    // An empty date leaves nothing between the prefix and ".json".
    EXPECT_EQ(files->saveRequests.first().proposedName, u"brivane-interview-.json"_qs);
    EXPECT_FALSE(detail.exporting());
    EXPECT_TRUE(detail.exportButton()->isEnabled());
    EXPECT_EQ(detail.exportError(), QString());

    const QString folder = QDir(TemporaryHome::home()).filePath(u"missing-folder"_qs);
    // The chosen file's folder does not exist.
    files->saveAnswers = {QDir(folder).filePath(u"x.json"_qs)};
    detail.exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !detail.exporting(); }, 10s));
    EXPECT_FALSE(detail.exportError().isEmpty());
    EXPECT_TRUE(detail.errorLabel()->isVisibleTo(&detail));
    EXPECT_EQ(detail.errorLabel()->text(), detail.exportError());
    EXPECT_TRUE(detail.exportButton()->isEnabled());
    // The failure is shown on the sheet, and the export does not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(HistoryViewTest, ClosingTheSheetDoesNotStopTheExport)
{
    signedOut();
    account->saveInterview(dated(1, u"Acme onsite"_qs, u"2025-01-10"_qs));
    open();
    const QString path = QDir(TemporaryHome::home()).filePath(u"closed.json"_qs);
    files->saveAnswers = {path};
    HistoryDetailView &detail = detailOf(u"Acme onsite"_qs);
    detail.exportButton()->click();
    // The sheet is closed right after the export starts, yet the file is still written in full.
    detail.doneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path); }, 10s));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll())["session_id"], uuidUpper(numbered(1)));
}

TEST_F(HistoryViewTest, TheDetailShowsEveryTextWholeOnEachTab)
{
    signedIn();
    CloudInterview record = dated(70, u"Acme onsite"_qs, u"2026-03-02"_qs);
    PromptEntry prompt;
    prompt.id = numbered(71);
    prompt.title = u"Answer"_qs;
    prompt.body = u"Lead with the result, then the trade-offs you weighed on the way there."_qs;
    prompt.bullets = {u"Name the outage"_qs, u"Say what you measured"_qs};
    prompt.time = 5;
    record.content.prompts = {prompt};
    record.content.screenText = u"def cache(key):\n    return store.get(key)\n"_qs.repeated(20);
    InsightEntry insight;
    insight.id = numbered(72);
    insight.title = u"Deeper"_qs;
    SessionAnalysis analysis;
    analysis.insights = {insight};
    record.analysis = analysis;
    account->saveInterview(record);
    writeEvidence(alice, record, 50);
    // Every main tab, then each timeline tab.
    const QList<std::pair<int, int>> tabs {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}};
    // Stopped and uploading reviews bring the longest status lines and notes.
    for (const ReviewState &state : {ReviewState::uploading(record.id), [&] {
                                         ReviewState stopped = ReviewState::uploading(record.id);
                                         stopped.state = u"failed"_qs;
                                         stopped.error_code = u"RATE_LIMITED_WHILE_SCORING_THE_SECOND_PART"_qs;
                                         return stopped;
                                     }()}) {
        account->saveLocalReview(state);
        // A fresh view for each state, so nothing carries over from the previous pass.
        open();
        HistoryDetailView &detail = detailOf(u"Acme onsite"_qs);
        for (const auto &[tab, timelineTab] : tabs) {
            detail.tabBar()->setCurrentIndex(tab);
            detail.timelineBar()->setCurrentIndex(timelineTab);
            // Names the failure message and any snapshot after the state and both tab indexes.
            const QString name = QStringLiteral("detail-%1-%2-%3").arg(state.state).arg(tab).arg(timelineTab);
            if (tab == 2 && timelineTab == 0) {
                // Every recorded event loaded: the sheet's own scroll area does the scrolling.
                auto *evidence = detail.content()->findChild<SessionEvidenceView *>();
                ASSERT_NE(evidence, nullptr);
                // The evidence group is expanded and its events loaded, all 50 written above.
                evidence->group()->setExpanded(true);
                evidence->loadButton()->click();
                ASSERT_TRUE(waitUntil([&] { return !evidence->loading(); }, 10s));
                EvidenceEntryList *entries = evidence->entries();
                ASSERT_EQ(entries->count(), 50);
                // One long line, a body of several lines and a short one, opened.
                for (const qsizetype row : {0, 3, 10})
                    entries->setOpen(row, true);
                // Every entry is laid out once the layouts the opened entries asked for have run.
                ASSERT_TRUE(waitForLayout(
                    [entries] { return entries->height() == entries->heightForWidth(entries->width()); }))
                    << entries->height() << " against " << entries->heightForWidth(entries->width());
                // The content sits two parents below the sheet's scroll area.
                auto *page = qobject_cast<QScrollArea *>(detail.content()->parentWidget()->parentWidget());
                ASSERT_NE(page, nullptr);
                // The sheet's own scroll range must exceed half the list's height, so the sheet,
                // not the list, carries the scrolling.
                EXPECT_GT(page->verticalScrollBar()->maximum(), entries->height() / 2) << "the sheet scrolls";
                for (const qsizetype row : {0, 3, 10}) {
                    QTextEdit *body = entries->bodyText(row);
                    ASSERT_NE(body, nullptr);
                    // Each opened body shows whole: no vertical range, and no horizontal range
                    // because long lines wrap.
                    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "the whole body shows, row " << row;
                    EXPECT_EQ(body->horizontalScrollBar()->maximum(), 0) << "long lines wrap, row " << row;
                }
                // Snapshots are written only when BRIVANE_SNAPSHOTS names a folder.
                if (const QString folder = qEnvironmentVariable("BRIVANE_SNAPSHOTS"); !folder.isEmpty())
                    detail.content()->grab().save(QDir(folder).filePath(name + u"-content.png"_qs));
            }
            // The tab's layouts run on later turns of the loop.
            QStringList cut;
            // The check is repeated until LayoutCheck finds no problem or the wait ends; the last
            // list of problems is printed on failure.
            const bool whole = waitForLayout([&] {
                cut = LayoutCheck::problems(&detail);
                return cut.isEmpty();
            });
            EXPECT_TRUE(whole) << name.toStdString() << ":\n" << cut.join(u'\n').toStdString();
            if (const QString folder = qEnvironmentVariable("BRIVANE_SNAPSHOTS"); !folder.isEmpty())
                detail.grab().save(QDir(folder).filePath(name + u".png"_qs));
        }
        // The sheet is closed and the view dropped before the next state reopens them.
        detail.close();
        view.reset();
    }
}

} // namespace history_view_test
