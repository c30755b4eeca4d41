/*
 * Tests the cloud account's sync pass against the fake backend, HTTP server, review service,
 * credential store and clock that AccountHarness supplies. Each test seeds local state (a stored
 * replica, journals on disk, a credential) and remote state (rows, library structure, model
 * preferences, a review list), builds the account with make(), then signs in or starts it and lets
 * the pass settle. It then checks the status and message texts, the in-memory replica, what
 * reached the fakes and what was written to disk. Requests recorded by the fake server are counted
 * before and after a pass to prove what that pass sent or skipped. A parameterized suite scripts
 * one failure per case and checks that the pass stops with that case's texts while local edits
 * survive.
 */
#include "support/AccountHarness.h"

#include "FileChecks.h"

#include <QDir>

using namespace brivane;
using namespace brivane::test;

namespace cloud_account_sync_test {

// Several failure cases and the disk-write test compare this with account->status() verbatim, so
// the text, including the middle dot, must match exactly.
const QString syncPending = u"Sync pending · changes kept on this computer"_qs;

// Fixture for the non-parameterized tests; its helpers read the harness member account, so make()
// must have run before any of them is called.
class CloudAccountSync : public AccountHarness
{
protected:
    // Keeps the replica's own order, so an equality check on the result tests ordering as well as
    // membership.
    QList<QUuid> historyIds() const
    {
        QList<QUuid> ids;
        for (const SyncedInterview &entry : account->replica().interviews)
            ids.append(entry.id());
        return ids;
    }

    // Linear search by id that returns nullptr when no interview matches; tests use that to prove
    // a conversation was never added or was removed.
    const SyncedInterview *entry(const QUuid &id) const
    {
        for (const SyncedInterview &candidate : account->replica().interviews) {
            if (candidate.id() == id)
                return &candidate;
        }
        return nullptr;
    }

    // Joins the account's journal root with the lower-case id; tests look for this folder and for
    // an "uploaded" marker file inside it.
    QString journalFolder(const QUuid &id) const { return SessionJournal::root(alice) + u'/' + uuidLower(id); }

    // Signs in, then waits for the first pass.
    void signIn() { signInAndSettle(alice); }
};

// By default the record has no updated_at, which the full-pass test expects to be filled once the
// entry goes up; the conflict test passes an old stamp so the backend's rows count as newer.
SyncedKnowledge dirtyEntry(int n, std::optional<QString> stamp = std::nullopt, const QString &title = {})
{
    CloudKnowledge record = CloudKnowledge::fromItem(item(n, title));
    record.updated_at = std::move(stamp);
    return SyncedKnowledge {record, true, true};
}

// Reports are compared by equality, so the made text is what tells one report from another, such
// as the kept one and "old".
SessionReview report(const QString &made)
{
    SessionReview review;
    review.rubric_version = u"v1"_qs;
    review.created_at = made;
    return review;
}

// The fourth field is always 3 and the fifth always empty; only id, state, completed count, read
// time and result vary between tests.
ReviewState reviewState(const QUuid &id, const QString &state, qint64 completed,
    std::optional<SessionReview> result = std::nullopt, std::optional<QString> readAt = std::nullopt)
{
    return ReviewState {id, state, completed, 3, std::nullopt, std::move(readAt), std::move(result)};
}

// Serialises states into the array the fake review service returns as its list.
QJsonArray listed(const QList<ReviewState> &states)
{
    QJsonArray array;
    for (const ReviewState &state : states)
        array.append(state.toJson());
    return array;
}

// One pass must handle every kind of pending work at once: a remote knowledge row and a local
// draft, library and model data held only remotely, interviews in four local states, journals with
// and without content, and stored reviews that disagree with the service's list.
TEST_F(CloudAccountSync, AFullPassReconcilesKnowledgeLibraryModelsHistoryJournalsAndReviews)
{
    // On the backend and the service.
    backend.addRow(u"knowledge_items"_qs, alice, knowledgeRow(1));
    // One collection and no sections; the result is later compared through
    // LibraryStructure::fromJson, so field names must match what that parser reads.
    const QJsonObject library {{u"collections"_qs,
                                   QJsonArray {QJsonObject {{u"id"_qs, uuidLower(numbered(500))},
                                       {u"title"_qs, u"Stories"_qs}, {u"updated_at"_qs, u"v1"_qs}}}},
        {u"sections"_qs, QJsonArray()}};
    backend.setLibrary(alice, library);
    ModelPreferences remote;
    remote.deep = ModelChoice {u"gpt-6-astra"_qs, u"high"_qs};
    backend.modelPreferences.insert(alice, remote.toJson());

    // On this machine.
    const QUuid goneElsewhere = numbered(10), deletedHere = numbered(11), notUploaded = numbered(12),
                fromJournal = numbered(13), active = numbered(14), emptyJournal = numbered(15),
                progressed = numbered(16), recovered = numbered(17);
    AccountReplica stored;
    stored.knowledge.entries.append(dirtyEntry(2));
    // The first flag is what the test later reads as uploaded. The first entry was uploaded but
    // has no backend row, so it must disappear with its journal. The second carries the deletion
    // flag and must still produce a DELETE. The third must go up.
    stored.interviews = {SyncedInterview {conversation(goneElsewhere), true, false},
        SyncedInterview {conversation(deletedHere), false, true},
        SyncedInterview {conversation(notUploaded), false, false}};
    // Left by insight recovery without content; its journal has the conversation.
    CloudInterview recoveredRecord = conversation(recovered, QString());
    recoveredRecord.analysis = analysisWithRun();
    stored.interviews.append(SyncedInterview {recoveredRecord, false, false});
    const SessionReview kept = report(u"2025-02-01T00:00:00Z"_qs);
    // Expected outcome per entry: the first is dropped because its conversation goes; the second,
    // local, stays after the listed ones; the third keeps its report because the list shows the
    // same progress, 2; the fourth loses its report because the list raises its progress from 1 to
    // 2.
    stored.reviews = QList<ReviewState> {reviewState(goneElsewhere, u"ready"_qs, 3),
        reviewState(notUploaded, u"local"_qs, 0, report(u"local"_qs)), reviewState(fromJournal, u"running"_qs, 2, kept),
        reviewState(progressed, u"running"_qs, 1, report(u"old"_qs))};
    // Both ids must produce a "read" action. Afterwards only fromJournal stays marked, and the
    // second pass sends its mark again.
    stored.readReviews = QSet<QUuid> {notUploaded, fromJournal};
    storeReplica(stored, alice);
    // fromJournal's journal has no interview entry yet and must create one. The active session's
    // journal must be left alone. goneElsewhere's journal must be deleted along with its
    // conversation.
    for (const QUuid &id : {goneElsewhere, fromJournal, active, recovered})
        writeJournal(alice, conversation(id));
    // A journal whose conversation has empty content; it must yield neither an interview nor an
    // uploaded marker.
    writeJournal(alice, conversation(emptyJournal, QString()));
    reviews.serve(fromJournal);
    reviews.serve(notUploaded);
    reviews.serve(recovered);
    // The service lists only two states, both at progress 2; progressed is absent from the
    // replica's interviews yet still appears in the result, because listed states come first.
    reviews.setList(listed({reviewState(fromJournal, u"running"_qs, 2), reviewState(progressed, u"running"_qs, 2)}));

    make();
    // Set before signing in so the first pass already treats this session as active.
    account->setActiveReviewSession(active);
    signIn();
    // Streams the account's message so a failed status check shows why the pass stopped.
    ASSERT_EQ(account->status(), u"Up to date"_qs) << account->message().toStdString();
    EXPECT_EQ(account->lastSync(), clock->wallNow());
    EXPECT_TRUE(account->reviewStatus().isEmpty());
    EXPECT_TRUE(account->message().isEmpty());

    // Model preferences and the library structure as the service and backend hold them.
    EXPECT_EQ(account->replica().modelPreferences, remote);
    EXPECT_EQ(account->replica().libraryStructure, LibraryStructure::fromJson(library).value());

    // Knowledge: the remote row came down, the local draft went up.
    EXPECT_EQ(backend.rows(u"knowledge_items"_qs, alice).size(), 2);
    ASSERT_EQ(account->replica().knowledge.entries.size(), 2);
    for (const SyncedKnowledge &knowledge : account->replica().knowledge.entries) {
        EXPECT_FALSE(knowledge.dirty);
        EXPECT_TRUE(knowledge.record.updated_at.has_value());
    }
    ASSERT_FALSE(shown.isEmpty());
    // The last list recorded in shown must hold both entries after the merge.
    EXPECT_EQ(shown.constLast().size(), 2);

    // History: the conversation deleted elsewhere is gone with its journal; the one deleted
    // here was deleted on the backend although it was never uploaded; the rest is uploaded.
    EXPECT_EQ(historyIds(), (QList<QUuid> {notUploaded, recovered, fromJournal}));
    for (const SyncedInterview &synced : account->replica().interviews)
        EXPECT_TRUE(synced.uploaded);
    // Three uploads: two by plain insert and recovered, which has an analysis, through the
    // analysis procedure (the second pass checks this split).
    EXPECT_EQ(backend.rows(u"interview_sessions"_qs, alice).size(), 3);
    // The recovered record took the journal's conversation and kept its analysis.
    EXPECT_EQ(entry(recovered)->record.content, conversation(recovered).content);
    EXPECT_EQ(entry(recovered)->record.analysis, analysisWithRun());
    EXPECT_EQ(reviews.manifests(recovered).size(), 1);
    // Exactly one delete request is expected, and its query must name the conversation deleted
    // locally.
    ASSERT_EQ(server.requestsTo("DELETE", u"/rest/v1/interview_sessions"_qs).size(), 1);
    EXPECT_TRUE(server.requestsTo("DELETE", u"/rest/v1/interview_sessions"_qs)
                    .at(0)
                    .rawQuery.contains(uuidLower(deletedHere).toUtf8()));
    EXPECT_FALSE(exists(journalFolder(goneElsewhere)));

    // Journals: the recovered conversation's journal went up and is marked; the active
    // session's and the empty one stay untouched.
    EXPECT_FALSE(reviews.chunks(fromJournal).isEmpty());
    EXPECT_EQ(reviews.manifests(fromJournal).size(), 1);
    // The marker file holds the literal bytes "true" once the journal's upload has completed.
    EXPECT_EQ(contentsOf(journalFolder(fromJournal) + u"/uploaded"_qs), QByteArray("true"));
    EXPECT_FALSE(exists(journalFolder(active) + u"/uploaded"_qs));
    EXPECT_EQ(entry(active), nullptr);
    EXPECT_EQ(entry(emptyJournal), nullptr);
    EXPECT_FALSE(exists(journalFolder(emptyJournal) + u"/uploaded"_qs));

    // Reviews: read marks sent; listed states first (a stored report kept only for the
    // same progress), then local states of conversations still here.
    EXPECT_EQ(reviews.actions(fromJournal), (QStringList {u"read"_qs}));
    EXPECT_EQ(reviews.actions(notUploaded), (QStringList {u"read"_qs}));
    // Listed states come first, in list order; local-only states of conversations still present
    // follow; goneElsewhere's state is gone with its conversation.
    EXPECT_EQ(*account->replica().reviews,
        (QList<ReviewState> {reviewState(fromJournal, u"running"_qs, 2, kept),
            reviewState(progressed, u"running"_qs, 2), reviewState(notUploaded, u"local"_qs, 0, report(u"local"_qs))}));
    EXPECT_EQ(account->replica().readReviews, QSet<QUuid> {fromJournal});
    // The replica on disk must equal the one in memory once the pass ends.
    EXPECT_EQ(onDisk(alice).value(), account->replica());

    // The next pass sends nothing twice but the outstanding read mark.
    clock->advance(std::chrono::seconds(20));
    syncNow();
    // Still one manifest: a journal that already carries the marker is not sent again.
    EXPECT_EQ(reviews.manifests(fromJournal).size(), 1);
    EXPECT_EQ(reviews.actions(fromJournal), (QStringList {u"read"_qs, u"read"_qs}));
    // (The conversation with an analysis went up through the analysis procedure.)
    EXPECT_EQ(server.requestsTo("POST", u"/rest/v1/interview_sessions"_qs).size(), 2);
    EXPECT_EQ(server.requestsTo("POST", u"/rest/v1/rpc/save_session_analysis"_qs).size(), 1);
    EXPECT_EQ(account->status(), u"Up to date"_qs);
    EXPECT_EQ(account->lastSync(), clock->wallNow());
}

// 89 seconds of validity left must trigger a refresh at start and 90 must not, which pins the
// boundary. Each round stores a new credential and builds a new account.
TEST_F(CloudAccountSync, RefreshesACredentialExpiringWithinNinetySeconds)
{
    for (const int ahead : {89, 90}) {
        const CloudCredential credential = credentialFor(alice, nowSeconds() + ahead);
        storeCredential(credential);
        make().start();
        settle();
        const bool refreshed = account->credential() != credential;
        EXPECT_EQ(refreshed, ahead == 89) << ahead;
        // Written once when confirmed, and once more before that after a refresh.
        EXPECT_EQ(storage->credentialWrites, ahead == 89 ? 2 : 1) << ahead;
        EXPECT_EQ(storedCredential(), account->credential());
        EXPECT_EQ(account->status(), u"Up to date"_qs);
    }
}

// One scripted failure, plus the status, message and login flag the failing pass must end with.
struct FailureCase {
    // Used both as the printed value and as the generated test name, so it must stay a valid
    // identifier for GoogleTest.
    const char *name;
    // Scripts the failure once the account is signed in and settled.
    std::function<void(AccountHarness &, FakeBackend &, FakeHttpServer &, FakeCredentialStore &)> script;
    // Compared verbatim with account->status().
    QString status;
    QString message;
    // When true, the test also checks that requestSync neither starts a pass nor sends a request.
    bool requiresLogin = false;
    // A request that must not have been made after the failure.
    std::optional<std::pair<QByteArray, QString>> notAfter;
};

// Lets GoogleTest print a case by its name instead of the struct's raw bytes.
void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

// Runs the same fixture once per FailureCase.
class CloudAccountSyncFailure : public CloudAccountSync, public ::testing::WithParamInterface<FailureCase>
{
};

// Sets up a conversation that is already uploaded and then deleted, plus a knowledge edit, so the
// failing pass has an upload and a delete still to make.
TEST_P(CloudAccountSyncFailure, EndsThePassWithItsTextAndKeepsLocalChanges)
{
    const FailureCase &c = GetParam();
    make().start();
    signIn();
    account->saveInterview(conversation(numbered(30)));
    settle();
    account->editKnowledge({item(1), item(2)});
    account->deleteInterview(numbered(30));

    // After this the previous pass's lastSync differs from wallNow, so the EXPECT_NE below shows
    // that the failing pass recorded no sync.
    clock->advance(std::chrono::seconds(1));
    c.script(*this, backend, server, *keychain);
    // Only requests recorded after this index count for the notAfter check.
    const qsizetype before = server.requests().size();
    syncNow();

    EXPECT_EQ(account->status(), c.status);
    EXPECT_EQ(account->message(), c.message);
    EXPECT_EQ(account->requiresLogin(), c.requiresLogin);
    EXPECT_NE(account->lastSync(), clock->wallNow());
    // The local deletion and the edits must still be saved even though the pass failed.
    EXPECT_EQ(onDisk(alice)->interviews, account->replica().interviews);
    if (c.notAfter) {
        const auto &[method, path] = *c.notAfter;
        bool sent = false;
        // Scans only requests made by the failing pass, looking for the method and path that must
        // come later in the pass than the failure.
        for (qsizetype i = before; i < server.requests().size(); ++i)
            sent = sent || (server.requests().at(i).method == method && server.requests().at(i).path == path);
        EXPECT_FALSE(sent) << method.constData() << " " << path.toStdString();
    }
    if (c.requiresLogin) {
        const qsizetype now = server.requests().size();
        account->requestSync();
        EXPECT_FALSE(account->syncing());
        // Gives any pass that could have started time to send requests; none may appear.
        processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(server.requests().size(), now);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloudAccountSyncFailure,
    ::testing::Values(FailureCase {"sessionExpired",
                          [](AccountHarness &, FakeBackend &, FakeHttpServer &server, FakeCredentialStore &) {
                              // A single 401 on the library call; the pass must stop before it
                              // downloads knowledge rows, which shows the library is fetched
                              // first.
                              server.enqueue("POST", u"/rest/v1/rpc/private_library_structure"_qs,
                                  FakeHttpReply::json(401, QJsonObject {{u"message"_qs, u"JWT expired"_qs}}));
                          },
                          u"Sign in again to resume sync"_qs,
                          u"Your session expired. Sign in again; unsynced edits are kept on this computer."_qs, true,
                          std::make_pair(QByteArray("GET"), u"/rest/v1/knowledge_items"_qs)},
        FailureCase {"libraryUnreachable",
            [](AccountHarness &, FakeBackend &, FakeHttpServer &server, FakeCredentialStore &) {
                // Every library call has its connection dropped; the message is the network error
                // text, and no knowledge download may follow.
                server.setHandler("POST", u"/rest/v1/rpc/private_library_structure"_qs,
                    [](const RecordedRequest &) { return FakeHttpReply::dropped(); });
            },
            syncPending, u"Connection closed"_qs, false,
            std::make_pair(QByteArray("GET"), u"/rest/v1/knowledge_items"_qs)},
        FailureCase {"uploadConflict",
            [](AccountHarness &, FakeBackend &, FakeHttpServer &server, FakeCredentialStore &) {
                // A 409 on the knowledge upload must stop the pass before the interview delete is
                // sent.
                server.enqueue("POST", u"/rest/v1/knowledge_items"_qs, FakeHttpReply::json(409, QJsonObject()));
            },
            syncPending, u"This item changed on another device. Sync again to merge safely."_qs, false,
            std::make_pair(QByteArray("DELETE"), u"/rest/v1/interview_sessions"_qs)},
        FailureCase {"deleteRefused",
            [](AccountHarness &, FakeBackend &, FakeHttpServer &server, FakeCredentialStore &) {
                // A 500 on the delete must stop the pass before the review list is fetched; the
                // code appears in the message.
                server.enqueue("DELETE", u"/rest/v1/interview_sessions"_qs, FakeHttpReply::json(500, QJsonObject()));
            },
            syncPending, u"The cloud request failed (500). Local changes are kept; sync will retry."_qs, false,
            std::make_pair(QByteArray("GET"), u"/api/reviews"_qs)},
        FailureCase {"keychainRefused",
            [](AccountHarness &, FakeBackend &, FakeHttpServer &, FakeCredentialStore &keychain) {
                // The keychain rejects the credential update with this code, which the message
                // repeats verbatim; the pass must stop before model preferences are fetched.
                keychain.failUpdate = -25293;
            },
            syncPending, u"The keyring could not update your sign-in (-25293)."_qs, false,
            std::make_pair(QByteArray("GET"), u"/api/settings/models"_qs)}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// A credential with 30 seconds left is refreshed at start; a 401 from the refresh must lead to a
// sign-in request without any pass.
TEST_F(CloudAccountSync, AnExpiredRefreshAsksForANewSignIn)
{
    storeCredential(credentialFor(alice, nowSeconds() + 30));
    server.enqueue("POST", u"/auth/v1/token"_qs, FakeHttpReply::json(401, QJsonObject()));
    make().start();
    settle();
    EXPECT_TRUE(account->requiresLogin());
    EXPECT_EQ(account->status(), u"Sign in again to resume sync"_qs);
    EXPECT_EQ(account->message(), u"Your session expired. Sign in again; unsynced edits are kept on this computer."_qs);
    // No pass completed, so no sync time was ever recorded.
    EXPECT_FALSE(account->lastSync().has_value());
    EXPECT_FALSE(account->canAccessWorkspace());
    EXPECT_EQ(requestsTo("GET", u"/api/settings/models"_qs), 0);
}

TEST_F(CloudAccountSync, ModelPreferencesFailuresAreIgnoredAndSavesWinOverDownloads)
{
    // A failing model-preferences download is ignored, while a save or library edit made during a
    // pass beats that pass's older download.
    make().start();
    signIn();
    ModelPreferences saved;
    saved.quick = ModelChoice {u"gpt-6-astra"_qs, u"low"_qs};

    // A failing download changes nothing visible.
    server.enqueue("GET", u"/api/settings/models"_qs, FakeHttpReply::json(500, QJsonObject()));
    syncNow();
    EXPECT_EQ(account->status(), u"Up to date"_qs);
    EXPECT_EQ(account->replica().modelPreferences, ModelPreferences {});

    // A save made while the download is under way wins; so does a library edit.
    ModelPreferences older;
    older.deep = ModelChoice {u"gpt-6-luna"_qs, u"none"_qs};
    server.enqueue("GET", u"/api/settings/models"_qs,
        FakeHttpReply::json(200, QJsonObject {{u"preferences"_qs, older.toJson()}})
            .after(std::chrono::milliseconds(150)));
    const QJsonObject olderLibrary {{u"collections"_qs, QJsonArray()}, {u"sections"_qs, QJsonArray()}};
    server.enqueue("POST", u"/rest/v1/rpc/private_library_structure"_qs,
        FakeHttpReply::json(200, olderLibrary).after(std::chrono::milliseconds(150)));
    const qsizetype passes = requestsTo("GET", u"/api/settings/models"_qs);
    account->requestSync();
    // Waits until the pass has sent at least one more request, so the save below happens while
    // that pass is running.
    ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1));
    const CloudResult<void> stored = run(account->saveModels(saved));
    ASSERT_TRUE(stored.has_value());
    // While the pass runs another request starts nothing.
    account->requestSync();
    // The third library call (after the sign-in pass and the failing one) is pending; the edit is
    // made while its delayed, older reply is still on its way.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", u"/rest/v1/rpc/private_library_structure"_qs) == 3; }));
    const CloudResult<void> edited
        = run(account->editLibrary(u"collection"_qs, numbered(80), u"Mine"_qs, std::nullopt, std::nullopt));
    ASSERT_TRUE(edited.has_value());
    settle();
    EXPECT_EQ(account->status(), u"Up to date"_qs);
    EXPECT_EQ(account->replica().modelPreferences, saved);
    EXPECT_EQ(onDisk(alice)->modelPreferences, saved);
    // The structure must equal what the backend holds after the edit, with one collection, not the
    // empty library from the delayed reply.
    EXPECT_EQ(account->replica().libraryStructure, LibraryStructure::fromJson(backend.library(alice)).value());
    EXPECT_EQ(account->replica().libraryStructure->collections.size(), 1);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(account->syncing());
    // Only one more models download: the requestSync made during the pass neither queued nor
    // started a second pass.
    EXPECT_EQ(requestsTo("GET", u"/api/settings/models"_qs), passes + 1);
}

TEST_F(CloudAccountSync, DraftsAndLargeConversationsStayLocalAndAreCounted)
{
    make().start();
    signIn();
    // A 161-character title must keep the item local as a draft and count it in the status.
    const QString longTitle(161, u'T');
    account->editKnowledge({item(1, longTitle)});
    syncNow();
    EXPECT_EQ(account->status(), u"Synced · 1 knowledge drafts / 0 large interviews kept locally"_qs);
    EXPECT_TRUE(account->replica().knowledge.entries.at(0).dirty);
    EXPECT_EQ(requestsTo("POST", u"/rest/v1/knowledge_items"_qs), 0);

    // Shortening the title lets the draft go up, so the next status counts no drafts.
    account->editKnowledge({item(1)});
    CloudInterview large = conversation(numbered(40));
    // Screen text this large must keep the conversation local: not uploaded, no journal chunks
    // sent, no marker written.
    large.content.screenText = QString(3'200'000, u'x');
    writeJournal(alice, large);
    reviews.serve(large.id);
    account->saveInterview(large);
    settle();
    EXPECT_EQ(account->status(), u"Synced · 0 knowledge drafts / 1 large interviews kept locally"_qs);
    ASSERT_NE(entry(large.id), nullptr);
    EXPECT_FALSE(entry(large.id)->uploaded);
    EXPECT_TRUE(reviews.chunks(large.id).isEmpty());
    EXPECT_FALSE(exists(journalFolder(large.id) + u"/uploaded"_qs));
    EXPECT_TRUE(backend.rows(u"interview_sessions"_qs, alice).isEmpty());
    EXPECT_EQ(backend.rows(u"knowledge_items"_qs, alice).size(), 1);
}

// Both local drafts carry an old stamp while the backend holds the same items, so each becomes a
// conflict.
TEST_F(CloudAccountSync, ConflictsAreReportedOnceAndKeptAsCopies)
{
    const QString stale = u"2024-01-01T00:00:00+00:00"_qs;
    AccountReplica stored;
    stored.knowledge.entries = {dirtyEntry(1, stale, u"Mine 1"_qs), dirtyEntry(2, stale, u"Mine 2"_qs)};
    storeReplica(stored, alice);
    backend.addRow(u"knowledge_items"_qs, alice, knowledgeRow(1));
    backend.addRow(u"knowledge_items"_qs, alice, knowledgeRow(2));
    const QString report = u"2 conflicting change(s) found. Cloud edits were kept; active edits on this computer were "
                           u"preserved as conflict copies. Stale archive requests were cancelled."_qs;

    make().start();
    signIn();
    EXPECT_EQ(account->message(), report);
    EXPECT_EQ(account->status(), u"Up to date"_qs);
    // Two cloud versions plus two conflict copies, and the copies are uploaded in the same pass.
    EXPECT_EQ(account->replica().knowledge.entries.size(), 4);
    EXPECT_EQ(backend.rows(u"knowledge_items"_qs, alice).size(), 4); // the copies went up

    clock->advance(std::chrono::seconds(20));
    syncNow();
    // A later pass with no conflicts keeps the earlier conflict message.
    EXPECT_EQ(account->message(), report); // a pass without conflicts leaves it
}

// A failing replica write must stop the pass before the knowledge upload, leaving the merged
// entries only in memory.
TEST_F(CloudAccountSync, AFailedReplicaWriteStopsThePassWithPendingStatus)
{
    make().start();
    signIn();
    backend.addRow(u"knowledge_items"_qs, alice, knowledgeRow(5));
    account->editKnowledge({item(6)});
    storage->failSaveReplica = true;
    syncNow();
    EXPECT_EQ(account->status(), syncPending);
    EXPECT_EQ(account->message(),
        u"Could not save local changes. Keep brivane open and export important sessions. The disk is full."_qs);
    EXPECT_EQ(requestsTo("POST", u"/rest/v1/knowledge_items"_qs), 0);
    // The merge stays in memory and the next pass finishes once the disk recovers.
    EXPECT_EQ(account->replica().knowledge.entries.size(), 2);
    storage->failSaveReplica = false;
    syncNow();
    EXPECT_EQ(account->status(), u"Up to date"_qs);
    // Once writes succeed the next pass uploads the edit, leaving two rows on the backend.
    EXPECT_EQ(backend.rows(u"knowledge_items"_qs, alice).size(), 2);
}

// A failed journal PUT sets only the review status; the pass still completes and the conversation
// row still goes up, but the marker stays unwritten.
TEST_F(CloudAccountSync, AFailedJournalUploadLeavesAReviewTextAndCompletes)
{
    make().start();
    signIn();
    const QUuid id = numbered(50);
    writeJournal(alice, conversation(id));
    reviews.serve(id);
    reviews.fail("PUT", id, FakeReviewService::errorBody(500, u"busy"_qs));
    clock->advance(std::chrono::seconds(20));
    syncNow();
    EXPECT_EQ(account->reviewStatus(), u"Report sync pending · evidence remains on this computer"_qs);
    EXPECT_EQ(account->status(), u"Up to date"_qs);
    EXPECT_EQ(account->lastSync(), clock->wallNow());
    ASSERT_NE(entry(id), nullptr);
    EXPECT_TRUE(entry(id)->uploaded);
    EXPECT_FALSE(exists(journalFolder(id) + u"/uploaded"_qs));

    // The retry succeeds: the review status clears, the marker appears and exactly one manifest is
    // recorded.
    syncNow();
    EXPECT_TRUE(account->reviewStatus().isEmpty());
    EXPECT_EQ(contentsOf(journalFolder(id) + u"/uploaded"_qs), QByteArray("true"));
    EXPECT_EQ(reviews.manifests(id).size(), 1);
}

TEST_F(CloudAccountSync, AConversationSavedAgainDuringItsUploadReachesTheBackend)
{
    make().start();
    signIn();
    const CloudInterview first = conversation(numbered(60));
    CloudInterview second = first;
    second.analysis = analysisWithRun();

    // The first version's insert is answered late; the analysis arrives meanwhile.
    server.enqueue("POST", u"/rest/v1/interview_sessions"_qs,
        FakeHttpReply::json(201, QJsonArray()).after(std::chrono::milliseconds(300)));
    account->saveInterview(first);
    ASSERT_TRUE(account->syncing());
    ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", u"/rest/v1/interview_sessions"_qs) == 1; }));
    // The delayed reply carries no row, so the test itself puts the first version's row on the
    // backend.
    backend.addRow(u"interview_sessions"_qs, alice, first.toJson());
    account->saveInterview(second);
    settle();

    // Whichever pass sends it, the newer version is what ends up on both sides.
    clock->advance(std::chrono::seconds(20));
    syncNow();
    // The analysis reaches the backend exactly once, through the analysis procedure.
    EXPECT_EQ(requestsTo("POST", u"/rest/v1/rpc/save_session_analysis"_qs), 1);
    EXPECT_EQ(backend.rows(u"session_analysis"_qs, alice).size(), 1);
    ASSERT_NE(entry(first.id), nullptr);
    EXPECT_TRUE(entry(first.id)->uploaded);
    EXPECT_EQ(entry(first.id)->record.analysis, analysisWithRun());
    EXPECT_EQ(account->status(), u"Up to date"_qs);
}

TEST_F(CloudAccountSync, ANewerVersionThatCannotGoUpIsNotTakenBackByALaterDownloadEvenAfterARestart)
{
    make().start();
    signIn();
    const CloudInterview first = conversation(numbered(62));
    CloudInterview second = first;
    // The second version is too large to upload, so it must stay local while the backend keeps the
    // first version's row.
    second.content.screenText = QString(3'200'000, u'x');
    const QString large = u"Synced · 0 knowledge drafts / 1 large interviews kept locally"_qs;

    server.enqueue("POST", u"/rest/v1/interview_sessions"_qs,
        FakeHttpReply::json(201, QJsonArray()).after(std::chrono::milliseconds(300)));
    account->saveInterview(first);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", u"/rest/v1/interview_sessions"_qs) == 1; }));
    backend.addRow(u"interview_sessions"_qs, alice, first.toJson());
    account->saveInterview(second); // grown past the row limit while the first went up
    settle();
    EXPECT_EQ(account->status(), large);

    // The backend's older row does not replace the newer record, which stays local.
    clock->advance(std::chrono::seconds(20));
    syncNow();
    ASSERT_NE(entry(first.id), nullptr);
    EXPECT_FALSE(entry(first.id)->uploaded);
    // The backend's older row must not overwrite the newer local record.
    EXPECT_EQ(entry(first.id)->record, second);
    EXPECT_EQ(account->status(), large);

    // A new start over the same files knows the record is newer than the backend's row.
    account.reset();
    make().start();
    // Waits for the first pass after restart, which starts without an explicit sign-in.
    ASSERT_TRUE(waitUntil([&] { return account->lastSync().has_value(); }));
    settle();
    ASSERT_NE(entry(first.id), nullptr);
    EXPECT_FALSE(entry(first.id)->uploaded);
    EXPECT_EQ(entry(first.id)->record, second);
    EXPECT_EQ(account->status(), large);
    EXPECT_EQ(onDisk(alice)->interviews, account->replica().interviews);
}

TEST_F(CloudAccountSync, DeletingAConversationWhileItsJournalUploadsLeavesNoFolder)
{
    make().start();
    signIn();
    const QUuid id = numbered(61);
    writeJournal(alice, conversation(id));
    reviews.serve(id);
    // The journal's manifest is answered late; the conversation is deleted meanwhile.
    reviews.fail("POST", id, FakeHttpReply::json(200, QJsonObject()).after(std::chrono::milliseconds(300)));
    clock->advance(std::chrono::seconds(20));
    account->requestSync();
    ASSERT_TRUE(waitUntil([&] { return !reviews.manifests(id).isEmpty(); }));
    ASSERT_TRUE(account->syncing());
    account->deleteInterview(id);
    // The journal folder must be gone right after the delete, before the running pass ends, and
    // stay gone afterwards.
    EXPECT_FALSE(exists(journalFolder(id)));
    settle();

    EXPECT_FALSE(exists(journalFolder(id)));
    // The next pass deletes the row; nothing of the conversation is left here.
    syncNow();
    EXPECT_FALSE(exists(journalFolder(id)));
    EXPECT_EQ(entry(id), nullptr);
    // The conversation's row was uploaded before its deletion; the next pass removes it.
    EXPECT_TRUE(backend.rows(u"interview_sessions"_qs, alice).isEmpty());
}

TEST_F(CloudAccountSync, NoPassStartsWhileAnotherAccountSignsIn)
{
    make().start();
    signIn();
    backend.addRow(u"knowledge_items"_qs, alice, knowledgeRow(7));
    // A row has been added for the signed-in account, but no pass may download it before the
    // switch.
    const qsizetype aliceDownloads = requestsTo("GET", u"/rest/v1/knowledge_items"_qs);

    // Bob's sign-in is answered late; the timer ticks and a view asks for a pass meanwhile.
    server.enqueue("POST", u"/auth/v1/token"_qs,
        FakeHttpReply::json(200,
            QJsonObject {{u"access_token"_qs, backend.issueAccessToken(bob)}, {u"refresh_token"_qs, u"bob-refresh"_qs},
                {u"expires_in"_qs, 3600}, {u"expires_at"_qs, 1'900'000'000},
                {u"user"_qs, QJsonObject {{u"id"_qs, uuidLower(bob)}, {u"email"_qs, u"bob@example.com"_qs}}}})
            .after(std::chrono::milliseconds(100)));
    auto signingIn = account->signIn(u"bob@example.com"_qs, u"bob-pass"_qs);
    ASSERT_TRUE(account->authenticating());
    account->requestSync();
    EXPECT_FALSE(account->syncing());
    // A timer tick during authentication must not start a pass either.
    clock->advance(std::chrono::seconds(20));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(account->syncing());
    run(std::move(signingIn));

    // The only pass is the one sign-in starts, for Bob.
    ASSERT_EQ(account->user()->id, bob);
    settle();
    // Exactly one more download, made for the new account.
    EXPECT_EQ(requestsTo("GET", u"/rest/v1/knowledge_items"_qs), aliceDownloads + 1);
    // The download carried the new account's access token.
    EXPECT_EQ(server.requestsTo("GET", u"/rest/v1/knowledge_items"_qs).constLast().header("Authorization"),
        "Bearer " + account->credential()->access_token.toUtf8());
    EXPECT_EQ(account->status(), u"Up to date"_qs);
    EXPECT_TRUE(account->replica().knowledge.entries.isEmpty());
    // The first account's replica on disk is still empty, so the row added for it was never
    // downloaded.
    EXPECT_TRUE(onDisk(alice)->knowledge.entries.isEmpty());
}

} // namespace cloud_account_sync_test
