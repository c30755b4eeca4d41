/*
 * Exercises the editing entry points of a signed-in CloudAccount through the AccountHarness
 * fixture. The entry points covered are knowledge edits and imports from the guest workspace,
 * interview saves and deletions, local review states and read marks, review loading and retry over
 * the fake review service, and model and library saves against the fake backend. Every test starts
 * from SetUp's settled sign-in, with the replica write counter reset so later counts come only
 * from the test's own edits. passRequested() tells edits that start a sync pass at once apart from
 * those left to the timer, and runs that pass to its end so later assertions see the synced
 * replica and backend rows.
 */
#include "support/AccountHarness.h"

using namespace brivane;
using namespace brivane::test;

namespace cloud_account_editing_test {

// An account signed in as Alice whose first pass has ended, with an empty review list on
// the service.
class CloudAccountEditing : public AccountHarness
{
protected:
    void SetUp() override
    {
        // The two items passed to make() are the application's initial list; start() must run
        // before signing in.
        make({item(50), item(51)}).start();
        signInAndSettle(alice);
        // Reset only after the first pass has settled, so writes made by start-up, sign-in and
        // that pass never count toward a test's expected write totals.
        storage->replicaWrites = 0;
    }

    // Runs the pass an entry point requested, if any; true when one ran.
    bool passRequested()
    {
        // An entry point that asks for a pass leaves the account syncing; if it is not syncing,
        // nothing was requested.
        if (!account->syncing())
            return false;
        // Drives the pending pass to completion, so assertions after a true result see the replica
        // and backend as the pass left them.
        settle();
        return true;
    }

    // Collects every interview entry in stored order, including entries still marked for deletion,
    // so one comparison checks both membership and order.
    QList<QUuid> historyIds() const
    {
        QList<QUuid> ids;
        for (const SyncedInterview &entry : account->replica().interviews)
            ids.append(entry.id());
        return ids;
    }
};

TEST_F(CloudAccountEditing, KnowledgeEditsMergeAndWriteOnlyOnChange)
{
    // Two new items: one replica write, and the new entries are dirty until a pass uploads them.
    account->editKnowledge({item(1), item(2)});
    EXPECT_EQ(writtenCount(), 1);
    EXPECT_FALSE(passRequested()); // the timer carries knowledge edits
    ASSERT_EQ(account->replica().knowledge.entries.size(), 2);
    EXPECT_TRUE(account->replica().knowledge.entries.at(0).dirty);

    // The same list again must compare equal to the replica's and skip the write, so the count
    // stays at 1.
    account->editKnowledge({item(1), item(2)}); // nothing changed
    EXPECT_EQ(writtenCount(), 1);

    // Dropping an id archives that entry rather than removing it: entries still holds item 1 at
    // index 0 with archived_at set, while active() shows only item 2.
    account->editKnowledge({item(2)}); // item 1 is archived
    EXPECT_EQ(writtenCount(), 2);
    ASSERT_EQ(account->replica().knowledge.active().size(), 1);
    EXPECT_EQ(account->replica().knowledge.active().at(0).id, numbered(2));
    EXPECT_TRUE(account->replica().knowledge.entries.at(0).record.archived_at.has_value());

    // Restoring hands the list back to the application and syncs.
    shown.clear();
    // Every list handed to the application lands in shown, so exactly one new list holding both
    // items shows the restored entry is active again.
    account->restoreKnowledge(numbered(1));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).size(), 2);
    EXPECT_TRUE(passRequested());
    // The pass started by the restore leaves two rows for this user on the backend.
    EXPECT_EQ(backend.rows(u"knowledge_items"_qs, alice).size(), 2);

    // Signed out, edits only replace the local workspace's list.
    run(account->signOut());
    // Counted after sign-out so that only the guest edit below could change it.
    const int writes = writtenCount();
    account->editKnowledge({item(9)});
    EXPECT_EQ(account->guestKnowledge(), (QList<KnowledgeItem> {item(9)}));
    EXPECT_EQ(writtenCount(), writes);
}

TEST_F(CloudAccountEditing, SaveInterviewStoresOnlyRecordsWorthKeeping)
{
    // Empty content and no analysis run: not worth storing.
    CloudInterview empty = conversation(numbered(1), QString());
    CloudInterview emptyWithoutRuns = empty;
    // The same empty content with a default analysis, so an analysis that has no runs is also
    // rejected.
    emptyWithoutRuns.analysis = SessionAnalysis {};
    CloudInterview emptyWithRun = conversation(numbered(2), QString());
    emptyWithRun.analysis = analysisWithRun();

    account->saveInterview(empty);
    account->saveInterview(emptyWithoutRuns);
    EXPECT_TRUE(account->replica().interviews.isEmpty());
    EXPECT_EQ(writtenCount(), 0);
    EXPECT_FALSE(passRequested());

    // Empty content is kept once the analysis has a run, and keeping it starts a pass.
    account->saveInterview(emptyWithRun);
    EXPECT_EQ(historyIds(), (QList<QUuid> {numbered(2)}));
    EXPECT_TRUE(passRequested());
    // Uploaded by that pass: a later save of the same id changes nothing and syncs nothing.
    ASSERT_TRUE(account->replica().interviews.at(0).uploaded);
    CloudInterview changed = conversation(numbered(2), u"Changed"_qs);
    const int writes = writtenCount();
    account->saveInterview(changed);
    // The content is still the first save's empty content, not "Changed": an uploaded entry is not
    // replaced.
    EXPECT_EQ(account->replica().interviews.at(0).record.content, emptyWithRun.content);
    EXPECT_EQ(writtenCount(), writes);
    EXPECT_FALSE(passRequested());
}

TEST_F(CloudAccountEditing, SaveInterviewReplacesANotUploadedRecordAndKeepsItsMarks)
{
    // The backend refuses the upload, so the entry stays not uploaded.
    server.setHandler("POST", u"/rest/v1/interview_sessions"_qs,
        [](const RecordedRequest &) { return FakeHttpReply::json(500, QJsonObject()); });
    // With the POST handler returning 500, the pass this save starts cannot upload the record.
    account->saveInterview(conversation(numbered(3)));
    ASSERT_TRUE(passRequested());
    // Deleting a not-uploaded entry marks it with pendingDelete; the DELETE handler installed next
    // keeps the pass from clearing that mark.
    account->deleteInterview(numbered(3)); // marked, deletion also refused below
    server.setHandler("DELETE", u"/rest/v1/interview_sessions"_qs,
        [](const RecordedRequest &) { return FakeHttpReply::json(500, QJsonObject()); });
    passRequested();
    ASSERT_TRUE(account->replica().interviews.at(0).pendingDelete);

    // A new save of the same id replaces the whole record, while both the pendingDelete and
    // not-uploaded marks carry over.
    account->saveInterview(conversation(numbered(3), u"Second take"_qs));
    const SyncedInterview &entry = account->replica().interviews.at(0);
    EXPECT_EQ(entry.record, conversation(numbered(3), u"Second take"_qs));
    EXPECT_TRUE(entry.pendingDelete);
    EXPECT_FALSE(entry.uploaded);
    // Runs any pass the save started, so the test ends with the account idle.
    passRequested();
}

TEST_F(CloudAccountEditing, DeleteInterviewMarksSignedInAndRemovesSignedOut)
{
    const QUuid kept = numbered(4), removed = numbered(5);
    // The journal for the session to be deleted is written first, so its removal on deletion can
    // be checked.
    const QString journal = writeJournal(alice, conversation(removed));
    account->saveInterview(conversation(kept));
    passRequested();
    account->saveLocalReview(ReviewState::uploading(kept));
    account->saveLocalReview(ReviewState::uploading(removed));
    account->saveInterview(conversation(removed));
    passRequested();
    // Saving a state for an id already present replaces it, so reviews holds one state each for
    // kept and removed.
    account->saveLocalReview(ReviewState::uploading(removed));

    // An unknown id writes nothing and syncs nothing.
    const int writes = writtenCount();
    // Id 99 was never saved, so there is nothing to mark.
    account->deleteInterview(numbered(99));
    EXPECT_EQ(writtenCount(), writes);
    EXPECT_FALSE(account->syncing());

    // Signed in: marked, its journal and review states gone, a pass deletes the row.
    account->deleteInterview(removed);
    // Index 1 because kept was saved first; the entry stays in the history until a pass deletes
    // its row.
    EXPECT_TRUE(account->replica().interviews.at(1).pendingDelete);
    EXPECT_FALSE(exists(journal));
    EXPECT_EQ(account->replica().reviews->size(), 1);
    EXPECT_EQ(account->replica().reviews->at(0).session_id, kept);
    ASSERT_TRUE(passRequested());
    // After the pass, the marked entry is gone from the history and only the kept session's row
    // remains on the backend.
    EXPECT_EQ(historyIds(), (QList<QUuid> {kept}));
    EXPECT_EQ(backend.rows(u"interview_sessions"_qs, alice).size(), 1);

    // Signed out: removed at once with its review states; journals are left alone.
    AccountReplica guest;
    guest.interviews.append(SyncedInterview {conversation(numbered(6)), false, false});
    guest.reviews = QList<ReviewState> {ReviewState::uploading(numbered(6))};
    storeReplica(guest, std::nullopt);
    // This journal sits under the signed-in user's folder, and a signed-out deletion must not
    // touch it.
    const QString aliceJournal = writeJournal(alice, conversation(numbered(6)));
    run(account->signOut());
    account->deleteInterview(numbered(6));
    EXPECT_TRUE(account->replica().interviews.isEmpty());
    EXPECT_TRUE(account->replica().reviews->isEmpty());
    EXPECT_TRUE(exists(aliceJournal));
    // The guest file on disk (owner nullopt) is rewritten at once, not left for a pass.
    EXPECT_EQ(onDisk(std::nullopt)->interviews.size(), 0);
}

TEST_F(CloudAccountEditing, ImportGuestKnowledgeCopiesEachEntryOnce)
{
    // One guest item placed in a section and a directory, to check that copies drop both.
    KnowledgeItem filed = item(52);
    filed.sectionID = numbered(700);
    filed.directoryPath = u"Stories/Leadership"_qs;
    // Empties the signed-in list first, so active() after the import holds only the copies.
    account->editKnowledge({});
    run(account->signOut());
    // Signed out, this becomes the guest list the import reads from.
    account->editKnowledge({item(50), filed});
    signInAndSettle(alice);

    account->importGuestKnowledge();
    const QList<KnowledgeItem> first = account->replica().knowledge.active();
    ASSERT_EQ(first.size(), 2);
    for (const KnowledgeItem &copy : first) {
        EXPECT_NE(copy.id, numbered(50));
        EXPECT_NE(copy.id, numbered(52));
        EXPECT_FALSE(copy.sectionID.has_value());
        EXPECT_FALSE(copy.directoryPath.has_value());
    }
    // Copies keep the guest order, so the filed item's copy is second.
    EXPECT_EQ(first.at(1).title, filed.title);
    // The recorded set holds the source ids, not the new ids of the copies.
    EXPECT_EQ(account->replica().importedGuestIDs, (QSet<QUuid> {numbered(50), numbered(52)}));
    EXPECT_EQ(shown.constLast(), first);
    EXPECT_TRUE(passRequested());

    // A second run copies only what was added since.
    run(account->signOut());
    // Item 53 is the only id missing from importedGuestIDs, so the next import adds one copy: 2 +
    // 1 = 3 active entries.
    account->editKnowledge({item(50), filed, item(53)});
    signInAndSettle(alice);
    account->importGuestKnowledge();
    EXPECT_EQ(account->replica().knowledge.active().size(), 3);
    EXPECT_EQ(account->replica().importedGuestIDs->size(), 3);
    passRequested();
    // All three source ids are recorded now, so this import copies nothing.
    account->importGuestKnowledge();
    EXPECT_EQ(account->replica().knowledge.active().size(), 3);
}

TEST_F(CloudAccountEditing, ImportGuestKnowledgeWithNothingToCopyStillRecordsTheSet)
{
    account->editKnowledge({});
    run(account->signOut());
    account->editKnowledge({});
    signInAndSettle(alice);
    // Before any import the set is unset, which is distinct from an empty set.
    ASSERT_FALSE(account->replica().importedGuestIDs.has_value());
    // Nothing to copy, yet the set becomes empty rather than staying unset, and it is written to
    // the signed-in user's file.
    account->importGuestKnowledge();
    EXPECT_EQ(account->replica().importedGuestIDs, QSet<QUuid>());
    EXPECT_TRUE(onDisk(alice)->importedGuestIDs.has_value());
    passRequested();
}

TEST_F(CloudAccountEditing, ImportGuestHistoryCopiesUnderNewIdsOnce)
{
    // No guest file: nothing to copy, nothing written.
    account->importGuestHistory();
    EXPECT_TRUE(account->replica().interviews.isEmpty());
    EXPECT_EQ(writtenCount(), 0);
    passRequested();

    AccountReplica guest;
    guest.interviews.append(SyncedInterview {conversation(numbered(20)), false, false});
    guest.interviews.append(SyncedInterview {conversation(numbered(21), u"Other"_qs), false, false});
    storeReplica(guest, std::nullopt);
    // Copies both guest entries in their stored order, each under a new id, and records both
    // source ids.
    account->importGuestHistory();
    ASSERT_EQ(account->replica().interviews.size(), 2);
    EXPECT_NE(account->replica().interviews.at(0).id(), numbered(20));
    EXPECT_EQ(account->replica().interviews.at(1).record.content, conversation(numbered(21), u"Other"_qs).content);
    EXPECT_EQ(account->replica().importedGuestHistoryIDs, (QSet<QUuid> {numbered(20), numbered(21)}));
    EXPECT_TRUE(passRequested());
    // Importing changes only the account's replica; the guest file still equals what was stored.
    EXPECT_EQ(onDisk(std::nullopt).value(), guest); // the guest file is untouched

    // Both source ids are recorded, so a repeat import adds nothing.
    account->importGuestHistory();
    EXPECT_EQ(account->replica().interviews.size(), 2);

    // When the replica read fails, the import's message is its own prefix followed by storage's
    // error text.
    storage->failReadReplica = true;
    account->importGuestHistory();
    EXPECT_EQ(account->message(), u"Could not read local interview history. The replica could not be read."_qs);
}

TEST_F(CloudAccountEditing, LocalReviewsAndReadMarks)
{
    const QUuid id = numbered(30);
    ReviewState first = ReviewState::uploading(id);
    ReviewState other = ReviewState::uploading(numbered(31));
    ReviewState second = first;
    second.state = u"queued"_qs;
    account->saveLocalReview(first);
    account->saveLocalReview(other);
    // Saving a state for an id already present removes the old state and appends the new one:
    // first, other, second leaves {other, second}.
    account->saveLocalReview(second);
    EXPECT_EQ(*account->replica().reviews, (QList<ReviewState> {other, second}));
    // Local review saves start no pass.
    EXPECT_FALSE(passRequested());

    // Marking read always asks for a pass, which sends the mark.
    reviews.serve(id);
    account->markReviewRead(id);
    EXPECT_TRUE(passRequested());
    account->markReviewRead(id);
    EXPECT_TRUE(passRequested());
    EXPECT_EQ(reviews.actions(id), (QStringList {u"read"_qs, u"read"_qs}));
}

TEST_F(CloudAccountEditing, LoadReviewStoresTheFetchedState)
{
    const QUuid id = numbered(40);
    account->saveLocalReview(ReviewState::uploading(id));
    ReviewState ready {id, u"ready"_qs, 3, 3, std::nullopt, std::nullopt, std::nullopt};

    // JSON null: nothing changes.
    reviews.serve(id);
    run(account->loadReview(id));
    EXPECT_EQ(account->replica().reviews->at(0), ReviewState::uploading(id));
    EXPECT_TRUE(account->reviewStatus().isEmpty());
    // The review GET is sent without a query string.
    EXPECT_FALSE(server.requestsTo("GET", FakeReviewService::reviewPath(id)).at(0).hasQuery);

    reviews.setState(id, ready.toJson());
    run(account->loadReview(id));
    // The fetched ready state replaces the local uploading one in place.
    EXPECT_EQ(*account->replica().reviews, (QList<ReviewState> {ready}));

    // A failed request and an undecodable reply give the same text.
    for (FakeHttpReply failure :
        {FakeHttpReply::json(500, QJsonObject()), FakeHttpReply::json(200, QJsonObject {{u"state"_qs, 5}})}) {
        account->saveLocalReview(ReviewState::uploading(id));
        server.enqueue("GET", FakeReviewService::reviewPath(id), failure);
        run(account->loadReview(id));
        EXPECT_EQ(account->reviewStatus(), u"Report is temporarily unavailable."_qs);
        EXPECT_EQ(account->replica().reviews->at(0), ReviewState::uploading(id));
    }

    // Without a usable credential nothing is asked.
    run(account->signOut());
    // After sign-out, neither load nor retry adds a request to the server's log.
    const qsizetype asked = server.requests().size();
    run(account->loadReview(id));
    run(account->retryReview(id));
    EXPECT_EQ(server.requests().size(), asked);
}

// The view that asked no longer wants the state: the request is stopped and nothing is
// stored or reported.
TEST_F(CloudAccountEditing, ACancelledLoadReviewStoresNothing)
{
    const QUuid id = numbered(44);
    account->saveLocalReview(ReviewState::uploading(id));
    reviews.serve(id);
    const ReviewState ready {id, u"ready"_qs, 3, 3, std::nullopt, std::nullopt, std::nullopt};
    FakeHttpReply late = FakeHttpReply::json(200, ready.toJson());
    // The reply is held for 60 seconds, far past the run, so only the cancellation can end the
    // load.
    late.delay = std::chrono::seconds(60);
    server.enqueue("GET", FakeReviewService::reviewPath(id), late);

    CancelToken cancel;
    QCoro::Task<void> loading = account->loadReview(id, cancel);
    // Cancelling only once the GET is on the wire tests stopping a request in flight rather than
    // skipping one.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("GET", FakeReviewService::reviewPath(id)).isEmpty(); }));
    cancel.cancel();
    // Ends long before the reply would come.
    run(std::move(loading));
    // The local state is unchanged and no status text was set.
    EXPECT_EQ(*account->replica().reviews, QList<ReviewState> {ReviewState::uploading(id)});
    EXPECT_TRUE(account->reviewStatus().isEmpty());
}

TEST_F(CloudAccountEditing, LoadReviewWorksOnTheSessionItAskedFor)
{
    const QUuid asked = numbered(42), other = numbered(43);
    account->saveLocalReview(ReviewState::uploading(asked));
    account->saveLocalReview(ReviewState::uploading(other));
    reviews.serve(asked);

    // A reply naming another session is not a report of this one.
    const ReviewState foreign {other, u"ready"_qs, 3, 3, std::nullopt, std::nullopt, std::nullopt};
    // The asked session is served a state whose session_id names the other session.
    reviews.setState(asked, foreign.toJson());
    run(account->loadReview(asked));
    // The id mismatch is reported like an undecodable reply, and neither session's stored state
    // changes.
    EXPECT_EQ(account->reviewStatus(), u"Report is temporarily unavailable."_qs);
    EXPECT_EQ(*account->replica().reviews,
        (QList<ReviewState> {ReviewState::uploading(asked), ReviewState::uploading(other)}));
}

TEST_F(CloudAccountEditing, RetryReviewSyncsOnSuccessAndReportsFailure)
{
    const QUuid id = numbered(41);
    reviews.serve(id);
    // A successful retry sends one retry action, then starts a pass and leaves no status text.
    run(account->retryReview(id));
    EXPECT_EQ(reviews.actions(id), (QStringList {u"retry"_qs}));
    EXPECT_TRUE(passRequested());
    EXPECT_TRUE(account->reviewStatus().isEmpty());

    // The PATCH answers 503, so the retry fails with the restart text and starts no pass.
    reviews.fail("PATCH", id, FakeReviewService::errorBody(503, u"busy"_qs));
    run(account->retryReview(id));
    EXPECT_EQ(account->reviewStatus(), u"Could not restart the report. Try again later."_qs);
    EXPECT_FALSE(passRequested());
}

TEST_F(CloudAccountEditing, SaveModelsKeepsWhatTheServiceStored)
{
    ModelPreferences wanted;
    wanted.quick = ModelChoice {u"gpt-6-luna"_qs, u"none"_qs};
    ModelPreferences stored = wanted;
    // The service's reply adds a review choice that was never sent, so the test can tell the
    // stored value from the sent one.
    stored.review = ModelChoice {u"gpt-6-astra"_qs, u"high"_qs};
    server.enqueue("PUT", u"/api/settings/models"_qs,
        FakeHttpReply::json(200, QJsonObject {{u"preferences"_qs, stored.toJson()}}));
    const qint64 generation = account->modelSaveGeneration();

    const CloudResult<void> saved = run(account->saveModels(wanted));
    ASSERT_TRUE(saved.has_value()) << saved.error().description().toStdString();
    EXPECT_EQ(account->replica().modelPreferences, stored);
    // A successful save raises the generation by 2.
    EXPECT_EQ(account->modelSaveGeneration(), generation + 2);
    EXPECT_EQ(onDisk(alice)->modelPreferences, stored);
    // The request body is exactly the preferences that were asked for.
    EXPECT_EQ(server.requestsTo("PUT", u"/api/settings/models"_qs).at(0).jsonBody(), wanted.toJson());
    // Model saves start no pass.
    EXPECT_FALSE(passRequested());

    // Invalid preferences never leave; a refused save passes its error on.
    ModelPreferences invalid = wanted;
    // An effort of none on the deep choice makes the preferences invalid, so the save fails with
    // conflict.
    invalid.deep.effort = u"none"_qs;
    EXPECT_EQ(run(account->saveModels(invalid)).error(), CloudFailure(CloudError::conflict()));
    server.enqueue("PUT", u"/api/settings/models"_qs, FakeHttpReply::json(500, QJsonObject()));
    // Default preferences meet a 500, whose error is returned while the stored preferences remain
    // the service's earlier reply.
    const CloudResult<void> refused = run(account->saveModels(ModelPreferences {}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(account->replica().modelPreferences, stored);
    // The invalid save and the refused save together add one more, taking the generation to start
    // + 3.
    EXPECT_EQ(account->modelSaveGeneration(), generation + 3);
}

TEST_F(CloudAccountEditing, SavesAnsweredAfterAnAccountSwitchAreDropped)
{
    // Model settings and a library edit answered after sign-out.
    server.enqueue("PUT", u"/api/settings/models"_qs,
        FakeHttpReply::json(200, QJsonObject {{u"preferences"_qs, ModelPreferences {}.toJson()}})
            .after(std::chrono::milliseconds(150)));
    // Both replies are delayed 150 ms, so they arrive after sign-out has switched to the guest
    // replica.
    server.enqueue("POST", u"/rest/v1/rpc/edit_private_library"_qs,
        FakeHttpReply::json(200, QJsonObject {{u"collections"_qs, QJsonArray()}, {u"sections"_qs, QJsonArray()}})
            .after(std::chrono::milliseconds(150)));
    std::optional<CloudResult<void>> models, library;
    // Awaits a task and stores its result in out, so both saves stay in flight while signOut runs.
    auto watch = [](QCoro::Task<CloudResult<void>> task, std::optional<CloudResult<void>> &out) -> QCoro::Task<void> {
        out = co_await std::move(task);
    };
    auto modelsTask = account->saveModels(ModelPreferences {});
    auto libraryTask = account->editLibrary(u"collection"_qs, numbered(60), u"Stories"_qs, std::nullopt, std::nullopt);
    watch(std::move(modelsTask), models);
    watch(std::move(libraryTask), library);
    run(account->signOut());
    // Waits for both late replies; each must be answered with conflict and leave nothing in the
    // guest replica or its file.
    ASSERT_TRUE(waitUntil([&] { return models && library; }));
    EXPECT_EQ(models->error(), CloudFailure(CloudError::conflict()));
    EXPECT_EQ(library->error(), CloudFailure(CloudError::conflict()));
    EXPECT_FALSE(account->replica().modelPreferences.has_value());
    EXPECT_FALSE(account->replica().libraryStructure.has_value());
    EXPECT_FALSE(onDisk(std::nullopt)->libraryStructure.has_value());

    // Signed out, nothing is sent at all.
    EXPECT_EQ(run(account->saveModels(ModelPreferences {})).error(), CloudFailure(CloudError::conflict()));
    EXPECT_EQ(run(account->reorderLibrary(u"collection"_qs, std::nullopt, {}, {})).error(),
        CloudFailure(CloudError::conflict()));
}

TEST_F(CloudAccountEditing, LibraryEditsStoreTheBackendsStructure)
{
    // Each successful edit or reorder adds 2 and a refused one adds 1: edit start + 2, second edit
    // + 4, reorder + 6, refused reorder + 7.
    const qint64 generation = account->librarySaveGeneration();
    const CloudResult<void> created
        = run(account->editLibrary(u"collection"_qs, numbered(61), u"Stories"_qs, std::nullopt, std::nullopt));
    ASSERT_TRUE(created.has_value()) << created.error().description().toStdString();
    ASSERT_TRUE(account->replica().libraryStructure.has_value());
    EXPECT_EQ(account->librarySaveGeneration(), generation + 2);
    const LibraryStructure afterEdit = *account->replica().libraryStructure;
    // The replica keeps the structure the backend holds, and the same structure is written to the
    // user's file.
    EXPECT_EQ(LibraryStructure::fromJson(backend.library(alice)).value(), afterEdit);
    EXPECT_EQ(onDisk(alice)->libraryStructure, afterEdit);

    const CloudResult<void> created2
        = run(account->editLibrary(u"collection"_qs, numbered(62), u"Projects"_qs, std::nullopt, std::nullopt));
    ASSERT_TRUE(created2.has_value());
    const CloudResult<void> reordered = run(account->reorderLibrary(
        u"collection"_qs, std::nullopt, {numbered(62), numbered(61)}, {numbered(61), numbered(62)}));
    ASSERT_TRUE(reordered.has_value()) << reordered.error().description().toStdString();
    EXPECT_EQ(LibraryStructure::fromJson(backend.library(alice)).value(), *account->replica().libraryStructure);
    EXPECT_EQ(account->librarySaveGeneration(), generation + 6);
    // Library edits start no pass.
    EXPECT_FALSE(passRequested());

    // A refused edit passes the backend's error on and changes nothing.
    server.enqueue("POST", u"/rest/v1/rpc/reorder_private_library"_qs, FakeHttpReply::json(409, QJsonObject()));
    const LibraryStructure before = *account->replica().libraryStructure;
    const CloudResult<void> stale = run(account->reorderLibrary(
        u"collection"_qs, std::nullopt, {numbered(61), numbered(62)}, {numbered(61), numbered(62)}));
    EXPECT_EQ(stale.error(), CloudFailure(CloudError::conflict()));
    // The refused reorder leaves the stored structure as it was.
    EXPECT_EQ(*account->replica().libraryStructure, before);
    EXPECT_EQ(account->librarySaveGeneration(), generation + 7);
}

TEST_F(CloudAccountEditing, UnreadReviewsCountsReportsOfConversationsStillInTheHistory)
{
    const QUuid ready = numbered(70), read = numbered(71), deleted = numbered(72), unknown = numbered(73),
                serviceRead = numbered(74), running = numbered(75);
    // Every id except unknown gets a history entry; unknown has a review state but no interview.
    for (const QUuid &id : {ready, read, deleted, serviceRead, running})
        account->saveInterview(conversation(id));
    passRequested();
    // Deletion is refused, so deleted stays in the history marked pendingDelete.
    server.setHandler("DELETE", u"/rest/v1/interview_sessions"_qs,
        [](const RecordedRequest &) { return FakeHttpReply::json(500, QJsonObject()); });
    account->deleteInterview(deleted);
    passRequested();
    const auto state = [](const QUuid &id, const QString &value, std::optional<QString> readAt = std::nullopt) {
        return ReviewState {id, value, 1, 1, std::nullopt, readAt, std::nullopt};
    };
    for (const ReviewState &s :
        {state(ready, u"ready"_qs), state(read, u"ready"_qs), state(deleted, u"ready"_qs), state(unknown, u"ready"_qs),
            state(serviceRead, u"ready"_qs, u"2025-03-01T10:00:00Z"_qs), state(running, u"running"_qs)})
        account->saveLocalReview(s);
    // Only ready reports with no read time whose session is in the history and not marked for
    // deletion count. deleted is marked, unknown has no entry, serviceRead already has a read time
    // and running is not ready, which leaves 2.
    EXPECT_EQ(account->unreadReviews(), 2); // ready and read
    account->markReviewRead(read);
    // Marking one read locally drops the count from 2 to 1.
    EXPECT_EQ(account->unreadReviews(), 1);
}

} // namespace cloud_account_editing_test
