/*
 * Exercises CloudAccount's session lifecycle through AccountHarness: start-up from a stored
 * credential and replica, token refresh in the first pass, an unreadable cache, a disabled
 * account, sign-in and sign-out with their refusal and failure paths, replica persistence on a
 * worker thread, the start-up journal pass, and timer ticks while a new sign-in is required. The
 * fixture's fake clock drives the 20 s sync interval, and the fake keychain and storage inject
 * failures and delays. The recorded server requests show what reached the network.
 */
#include "support/AccountHarness.h"

#include "FileChecks.h"

#include <QSignalSpy>
#include <QTimer>

#include <thread>

using namespace brivane;
using namespace brivane::test;

namespace cloud_account_session_test {

class CloudAccountSession : public AccountHarness
{
protected:
    // A started guest account whose first replica write is held on the worker.
    CloudAccount &withAWriteHeld()
    {
        // holdWrites keeps the worker inside the first write; waiting until writesStarted reaches
        // 1 ensures later saves queue behind a write that is already under way.
        CloudAccount &a = make();
        a.start();
        storage->holdWrites = true;
        a.saveLocalReview(ReviewState::uploading(numbered(1)));
        EXPECT_TRUE(waitUntil([&] { return storage->writesStarted == 1; }));
        return a;
    }
};

// A replica holding a single knowledge entry built from item n, used to check that a stored
// replica is loaded.
AccountReplica replicaWithKnowledge(int n)
{
    AccountReplica replica;
    replica.knowledge.entries.append(SyncedKnowledge {CloudKnowledge::fromItem(item(n)), false, true});
    return replica;
}

TEST_F(CloudAccountSession, StartUpRestoresTheStoredSessionAndSyncsAtOnce)
{
    storeCredential(credentialFor(alice));
    storeReplica(replicaWithKnowledge(1), alice);
    CloudAccount &a = make();
    QSignalSpy statusChanges(&a, &CloudAccount::statusChanged);

    // With an unexpired stored credential, start() restores the user and the stored replica before
    // returning, and hands the knowledge to the application once.
    a.start();
    ASSERT_TRUE(a.user().has_value());
    EXPECT_EQ(a.user()->id, alice);
    EXPECT_EQ(a.replica().knowledge.entries.size(), 1);
    EXPECT_FALSE(a.restoringSession());
    EXPECT_TRUE(a.canAccessWorkspace());
    ASSERT_TRUE(a.sharedCredential().has_value());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).at(0).id, numbered(1));

    // The first tick does not wait for the 20 s interval.
    settle();
    // One settings request shows that one pass ran right after start().
    EXPECT_EQ(requestsTo("GET", u"/api/settings/models"_qs), 1);
    EXPECT_EQ(a.status(), u"Up to date"_qs);
    EXPECT_TRUE(a.lastSync().has_value());
    EXPECT_GE(statusChanges.count(), 2); // "Syncing…", then the summary

    // Then one pass per interval; a second start() adds no timer.
    a.start();
    const qsizetype passes = requestsTo("GET", u"/api/settings/models"_qs);
    // 19 s stays under the 20 s interval, so no pass starts; the next second reaches it, and
    // exactly one more pass runs.
    clock->advance(std::chrono::seconds(19));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(a.syncing());
    clock->advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(requestsTo("GET", u"/api/settings/models"_qs), passes + 1);
}

TEST_F(CloudAccountSession, StartUpWithAnExpiredTokenRestoresThroughTheFirstPass)
{
    // Expiring exactly now counts as expired.
    storeCredential(credentialFor(alice, nowSeconds()));
    CloudAccount &a = make();
    a.start();
    // Until the first pass refreshes the token, the workspace stays closed and no credential is
    // shared.
    EXPECT_TRUE(a.restoringSession());
    EXPECT_FALSE(a.canAccessWorkspace());
    EXPECT_FALSE(a.sharedCredential().has_value());

    settle();
    EXPECT_FALSE(a.restoringSession());
    EXPECT_TRUE(a.canAccessWorkspace());
    ASSERT_TRUE(a.sharedCredential().has_value());
    // The refreshed credential expires later than now.
    EXPECT_GT(a.sharedCredential()->expires_at, nowSeconds());
    // The refreshed credential is written, then written again when confirmed.
    EXPECT_EQ(storage->credentialWrites, 2);
    EXPECT_EQ(storedCredential(), a.credential());
}

TEST_F(CloudAccountSession, AnUnreadableCacheBlocksEverythingAndLeavesTheFileAlone)
{
    storeCredential(credentialFor(alice));
    const QString path = CloudStorage::replicaPath(alice);
    QDir().mkpath(QFileInfo(path).path());
    // A replica file that is not JSON makes loading fail.
    writeFile(path, "{not json");

    CloudAccount &a = make();
    a.start();
    EXPECT_FALSE(a.storageOK());
    EXPECT_TRUE(a.message().startsWith(u"Account cache could not be loaded. Existing files are preserved. "_qs));
    EXPECT_FALSE(a.user().has_value());
    // persist() reports failure while storage is not OK.
    EXPECT_FALSE(a.persist());

    // No sign-in, sign-out or sync until the next launch.
    const qsizetype before = server.requests().size();
    // Each entry point is ignored: the request count, the syncing and authenticating flags, and
    // the untouched file bytes show that none of them acted.
    run(a.signIn(u"alice@example.com"_qs, u"alice-pass"_qs));
    run(a.signOut());
    a.requestSync();
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_FALSE(a.syncing());
    EXPECT_FALSE(a.authenticating());
    EXPECT_EQ(contentsOf(path), QByteArray("{not json"));
}

TEST_F(CloudAccountSession, DisabledAccountReadsWritesAndRequestsNothing)
{
    storeCredential(credentialFor(alice));
    // Cleared after storeCredential, so only calls made by the account itself would appear.
    keychain->calls.clear();
    const qsizetype before = server.requests().size();
    // The false second argument to make() builds a disabled account.
    CloudAccount &a = make({}, false);
    a.start();
    a.requestSync();
    a.saveLocalReview(ReviewState::uploading(numbered(5)));
    // persist() succeeds even though nothing is written.
    EXPECT_TRUE(a.persist());
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(keychain->calls.isEmpty());
    EXPECT_EQ(writtenCount(), 0);
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_FALSE(a.user().has_value());
    // The replica still changes in memory.
    EXPECT_TRUE(a.replica().reviews.has_value());
}

TEST_F(CloudAccountSession, SignInTrimsTheAddressAndSwitchesToTheAccount)
{
    AccountReplica stored = replicaWithKnowledge(3);
    storeReplica(stored, alice);
    CloudAccount &a = make();
    QSignalSpy userChanges(&a, &CloudAccount::userChanged);
    QStringList statuses;
    QObject::connect(&a, &CloudAccount::statusChanged, &a, [&] { statuses.append(a.status()); });

    // Spaces, tabs and newlines around the address are trimmed before the token request.
    run(a.signIn(u" \n alice@example.com\t\n"_qs, u"alice-pass"_qs));
    const RecordedRequest token = server.requestsTo("POST", u"/auth/v1/token"_qs).constLast();
    EXPECT_EQ(token.jsonBody().value(u"email"_qs).toString(), u"alice@example.com"_qs);
    ASSERT_TRUE(a.user().has_value());
    EXPECT_EQ(a.user()->id, alice);
    EXPECT_EQ(userChanges.count(), 1);
    // Switching loads the user's stored replica.
    EXPECT_EQ(a.replica().knowledge, stored.knowledge);
    // The first status change comes while the first pass is still running.
    EXPECT_EQ(statuses.value(0), u"Signed in · syncing…"_qs);
    EXPECT_TRUE(a.syncing());
    EXPECT_FALSE(a.authenticating());
    EXPECT_EQ(storedCredential(), a.credential());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).at(0).id, numbered(3));

    settle();
    EXPECT_EQ(a.status(), u"Up to date"_qs);
}

TEST_F(CloudAccountSession, SignInFailuresLeaveTheAccountAsItWas)
{
    struct Case {
        QString email;
        QString password;
        QString message;
    };
    const QList<Case> cases {
        {u"alice.example.com"_qs, u"alice-pass"_qs, u"Enter your email and password."_qs},
        {u"alice@example.com"_qs, QString(), u"Enter your email and password."_qs},
        {u"alice@example.com"_qs, u" alice-pass"_qs,
            u"Sign-in failed. Check your email/password and confirm your email on the website."_qs},
    };
    CloudAccount &a = make();
    for (const Case &c : cases) {
        run(a.signIn(c.email, c.password));
        EXPECT_EQ(a.message(), c.message) << c.email.toStdString();
        EXPECT_FALSE(a.user().has_value());
        EXPECT_FALSE(a.authenticating());
        EXPECT_EQ(a.status(), QString::fromUtf16(CloudAccount::localWorkspaceStatus));
    }

    // A keychain that refuses the new credential: nothing is switched.
    keychain->failAdd = -25308;
    run(a.signIn(u"alice@example.com"_qs, u"alice-pass"_qs));
    EXPECT_EQ(a.message(), u"The keyring could not save your sign-in (-25308)."_qs);
    EXPECT_FALSE(a.user().has_value());
}

TEST_F(CloudAccountSession, SignInIsRefusedWhileSwitchingIsForbiddenOrASyncRuns)
{
    CloudAccount &a = make();
    // With switching forbidden, no token request is made and no message is shown.
    a.setCanSwitch([] { return false; });
    run(a.signIn(u"alice@example.com"_qs, u"alice-pass"_qs));
    EXPECT_EQ(requestsTo("POST", u"/auth/v1/token"_qs), 0);
    EXPECT_TRUE(a.message().isEmpty());

    // A live session that begins during the call: the new session is revoked at once and
    // nothing else changes.
    int asked = 0;
    // canSwitch is asked again after the token arrives: true on the first call, false after, so
    // the new session is obtained and then revoked.
    a.setCanSwitch([&] { return ++asked == 1; });
    run(a.signIn(u"alice@example.com"_qs, u"alice-pass"_qs));
    EXPECT_EQ(requestsTo("POST", u"/auth/v1/token"_qs), 1);
    ASSERT_EQ(requestsTo("POST", u"/auth/v1/logout"_qs), 1);
    // The revoke is sent with the scope=local query.
    EXPECT_EQ(server.requestsTo("POST", u"/auth/v1/logout"_qs).at(0).rawQuery, QByteArray("scope=local"));
    EXPECT_FALSE(a.user().has_value());
    // Nothing was stored under the session key.
    EXPECT_FALSE(keychain->item(u"test.brivane.account"_qs, u"supabase-session"_qs).has_value());
    EXPECT_FALSE(a.authenticating());

    // While a pass runs, sign-in and sign-out return at once without a word.
    a.setCanSwitch([] { return true; });
    // This sign-in succeeds, and its first pass is still running when the next two calls arrive.
    run(a.signIn(u"alice@example.com"_qs, u"alice-pass"_qs));
    ASSERT_TRUE(a.syncing());
    run(a.signIn(u"bob@example.com"_qs, u"bob-pass"_qs));
    run(a.signOut());
    EXPECT_EQ(a.user()->id, alice);
    EXPECT_TRUE(a.message().isEmpty());
    EXPECT_EQ(requestsTo("POST", u"/auth/v1/token"_qs), 2);
    // Lets the running pass finish before the test ends.
    settle();
}

TEST_F(CloudAccountSession, SignOutSwitchesLocallyThenRevokes)
{
    AccountReplica guest;
    guest.interviews.append(SyncedInterview {conversation(numbered(7)), false, false});
    storeReplica(guest, std::nullopt);
    const QList<KnowledgeItem> guestKnowledge {item(8)};
    make(guestKnowledge).start();
    signInAndSettle(alice);
    // Captured before sign-out clears the credential, since the logout request must still carry
    // this bearer.
    const QByteArray bearer = "Bearer " + account->credential()->access_token.toUtf8();
    shown.clear();

    run(account->signOut());
    EXPECT_FALSE(account->user().has_value());
    EXPECT_FALSE(account->credential().has_value());
    // Signing out loads the stored guest replica in place of the account's.
    EXPECT_EQ(account->replica(), guest);
    EXPECT_EQ(account->status(), QString::fromUtf16(CloudAccount::localWorkspaceStatus));
    EXPECT_FALSE(account->lastSync().has_value());
    EXPECT_TRUE(account->message().isEmpty());
    EXPECT_FALSE(keychain->item(u"test.brivane.account"_qs, u"supabase-session"_qs).has_value());
    ASSERT_EQ(shown.size(), 1);
    // The guest knowledge given to make() is shown once.
    EXPECT_EQ(shown.at(0), guestKnowledge);
    const RecordedRequest logout = server.requestsTo("POST", u"/auth/v1/logout"_qs).constLast();
    EXPECT_EQ(logout.header("Authorization"), bearer);
    EXPECT_EQ(logout.rawQuery, QByteArray("scope=local"));
    // Signed out, nothing syncs.
    account->requestSync();
    EXPECT_FALSE(account->syncing());
}

TEST_F(CloudAccountSession, SignOutSticksWhenTheSyncTimerTicksDuringTheKeyringCall)
{
    make().start();
    signInAndSettle(alice);
    const qsizetype passes = requestsTo("GET", u"/api/settings/models"_qs);

    // The keyring answers only after a while, as over D-Bus; the sync timer ticks meanwhile.
    keychain->answerDelay = std::chrono::milliseconds(150);
    // At 30 ms, while the 150 ms keyring call is still pending, the clock passes a full 20 s
    // interval.
    QTimer::singleShot(30, account.get(), [this] { clock->advance(std::chrono::seconds(20)); });
    run(account->signOut());
    settle();
    processEventsFor(std::chrono::milliseconds(200));

    EXPECT_FALSE(account->user().has_value());
    EXPECT_FALSE(keychain->item(u"test.brivane.account"_qs, u"supabase-session"_qs).has_value());
    // No pass started for the account being signed out.
    EXPECT_EQ(requestsTo("GET", u"/api/settings/models"_qs), passes);

    // The next launch starts signed out.
    keychain->answerDelay = std::chrono::milliseconds(0);
    // A fresh account over the same keychain finds no stored credential.
    make().start();
    EXPECT_FALSE(account->user().has_value());
}

TEST_F(CloudAccountSession, SignOutWithoutNetworkStillSignsOutLocally)
{
    make();
    signInAndSettle(alice);
    // With the server closed the revoke cannot be sent, yet the local sign-out still completes and
    // explains what was left undone.
    server.close();
    run(account->signOut());
    EXPECT_FALSE(account->user().has_value());
    EXPECT_EQ(account->status(), QString::fromUtf16(CloudAccount::localWorkspaceStatus));
    EXPECT_EQ(account->message(),
        u"Signed out on this computer. The server could not be reached to revoke this session; its access token will "
        u"expire. Other devices remain signed in."_qs);
    EXPECT_FALSE(account->authenticating());
}

TEST_F(CloudAccountSession, SignOutNeedsTheReplicaOnDiskAndAReadableGuestFile)
{
    make();
    signInAndSettle(alice);
    account->saveLocalReview(ReviewState::uploading(numbered(4))); // written
    ASSERT_EQ(onDisk(alice)->reviews->size(), 1);
    // From here on the replica write fails on the worker.
    storage->failSaveReplica = true;
    account->saveLocalReview(ReviewState::uploading(numbered(5))); // kept in memory only
    const QString writeFailure
        = u"Could not save local changes. Keep brivane open and export important sessions. The disk is full."_qs;
    // The write fails on the worker; its text follows.
    ASSERT_TRUE(waitUntil([&] { return !account->message().isEmpty(); }));
    EXPECT_EQ(account->message(), writeFailure);
    EXPECT_FALSE(account->persist());

    // Sign-out refuses while the latest state is not on disk: the user stays, the message is kept
    // and no logout request is sent.
    run(account->signOut());
    EXPECT_EQ(account->user()->id, alice);
    EXPECT_EQ(account->message(), writeFailure);
    EXPECT_EQ(requestsTo("POST", u"/auth/v1/logout"_qs), 0);

    // The next write retries; an unreadable guest file keeps the account signed in.
    storage->failSaveReplica = false;
    storage->failReadReplica = true;
    // Sign-out retries the write, which now succeeds with both reviews, but the guest file cannot
    // be read, so the account stays signed in with storage's error text.
    run(account->signOut());
    EXPECT_EQ(account->user()->id, alice);
    EXPECT_EQ(account->message(), u"The replica could not be read."_qs);
    storage->failReadReplica = false;
    EXPECT_EQ(onDisk(alice)->reviews->size(), 2);
    EXPECT_FALSE(account->authenticating());
}

TEST_F(CloudAccountSession, PersistWritesOnlyChangesAndEachOwnersFile)
{
    CloudAccount &a = make();
    a.start();
    EXPECT_TRUE(a.persist());
    EXPECT_EQ(writtenCount(), 0); // the loaded guest replica is on disk already

    a.saveLocalReview(ReviewState::uploading(numbered(1)));
    EXPECT_EQ(writtenCount(), 1);
    EXPECT_TRUE(exists(CloudStorage::replicaPath(std::nullopt)));
    // The replica file is created readable and writable by its owner only.
    EXPECT_EQ(modeOf(CloudStorage::replicaPath(std::nullopt)), 0600);
    a.saveLocalReview(ReviewState::uploading(numbered(1))); // equal replica: no write
    EXPECT_EQ(writtenCount(), 1);
}

TEST_F(CloudAccountSession, ReplicaWritesRunOnAWorkerAndTheLatestStateWins)
{
    CloudAccount &a = withAWriteHeld();
    // While the first write is under way the state changes twice: only the last is written.
    a.saveLocalReview(ReviewState::uploading(numbered(2)));
    a.saveLocalReview(ReviewState::uploading(numbered(3)));
    EXPECT_EQ(storage->writesStarted, 1);
    storage->releaseWrites();
    // Once released, the held write finishes and one more writes the latest state: 2 writes in
    // all, not 3.
    ASSERT_TRUE(waitUntil([&] { return storage->replicaWrites == 2; }));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(writtenCount(), 2);
    // No replica write ran on the GUI thread.
    EXPECT_FALSE(storage->wroteOnGuiThread);
    EXPECT_EQ(onDisk(std::nullopt)->reviews, a.replica().reviews);
}

// Quitting ends with the account's destruction: writes still waiting then reach the disk
// before it is gone, the latest state included.
TEST_F(CloudAccountSession, QueuedReplicaWritesReachTheDiskWhenTheAccountGoes)
{
    CloudAccount &a = withAWriteHeld();
    a.saveLocalReview(ReviewState::uploading(numbered(2)));
    const auto last = a.replica().reviews;
    // account.reset() is expected to wait for the queued writes, so the held write must be
    // released from another thread.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        storage->releaseWrites();
    });
    account.reset();
    releaser.join();
    // The held write plus one for the latest state, which is the one on disk.
    EXPECT_EQ(storage->replicaWrites, 2);
    EXPECT_EQ(storage->readReplica(std::nullopt).value().reviews, last);
}

TEST_F(CloudAccountSession, StartUpJournalPassTakesFinishedSessionsIntoTheHistory)
{
    const QUuid fresh = numbered(11), active = numbered(12), deleted = numbered(13), empty = numbered(14),
                reviewed = numbered(15), recovered = numbered(16);
    AccountReplica stored;
    // deleted is already in the history with both flags set, so its journal adds no entry.
    stored.interviews.append(SyncedInterview {conversation(deleted), true, true});
    // An entry with empty content but an analysis run, which the journal pass is expected to fill.
    CloudInterview recoveredRecord = conversation(recovered, QString());
    recoveredRecord.title = u"Recovered conversation"_qs;
    recoveredRecord.analysis = analysisWithRun();
    stored.interviews.append(SyncedInterview {recoveredRecord, false, false});
    stored.reviews = QList<ReviewState> {ReviewState::uploading(reviewed)};
    storeCredential(credentialFor(alice));
    storeReplica(stored, alice);
    for (const QUuid &id : {fresh, active, deleted, reviewed, recovered})
        writeJournal(alice, conversation(id));
    // A journal with empty content, which is not taken.
    writeJournal(alice, conversation(empty, QString()));

    // The first pass stops at the library so only the start-up pass touches the history.
    server.enqueue("POST", u"/rest/v1/rpc/private_library_structure"_qs, FakeHttpReply::json(500, QJsonObject()));
    CloudAccount &a = make();
    // Marks active as the session under way, so its journal is not taken.
    a.setActiveReviewSession(active);
    a.start();
    // Waits until two uploading states have joined the stored one for reviewed.
    ASSERT_TRUE(waitUntil([&] { return a.replica().reviews->size() == 3; }));
    settle();

    // Journals are taken in the order the folder lists them.
    const QList<SyncedInterview> &history = a.replica().interviews;
    // deleted and recovered keep their places and fresh is appended; active, empty and reviewed
    // add no entry.
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history.at(0).id(), deleted);
    EXPECT_EQ(history.at(1).id(), recovered);
    const SyncedInterview &taken = history.at(2);
    EXPECT_EQ(taken.id(), fresh);
    EXPECT_FALSE(taken.uploaded);
    EXPECT_EQ(taken.record, conversation(fresh));
    // The empty recovered record gave way to the journal's, keeping its analysis.
    const CloudInterview &mended = history.at(1).record;
    EXPECT_EQ(mended.content, conversation(recovered).content);
    EXPECT_EQ(mended.analysis, analysisWithRun());

    // reviewed keeps its stored state; recovered and fresh each get a new uploading state.
    QSet<QUuid> uploading;
    for (const ReviewState &state : *a.replica().reviews) {
        uploading.insert(state.session_id);
        if (state.session_id != reviewed) {
            EXPECT_EQ(state, ReviewState::uploading(state.session_id));
        }
    }
    EXPECT_EQ(uploading, (QSet<QUuid> {reviewed, recovered, fresh}));
    // The active session's journal is left on disk.
    EXPECT_TRUE(exists(SessionJournal::root(alice) + u'/' + uuidLower(active)));
    // The file on disk matches the replica in memory after the pass.
    const AccountReplica written = onDisk(alice).value();
    EXPECT_EQ(written.interviews, a.replica().interviews);
    EXPECT_EQ(written.reviews, a.replica().reviews);
}

TEST_F(CloudAccountSession, TimerTicksDoNothingWhileANewSignInIsRequired)
{
    CloudAccount &a = make();
    // The refresh token is refused: the first pass ends with a new sign-in required.
    storeCredential(CloudCredential {u"stale"_qs, u"stale"_qs, nowSeconds() + 10, CloudUser {alice, std::nullopt}});
    a.start();
    settle();
    ASSERT_TRUE(a.requiresLogin());
    const qsizetype before = server.requests().size();
    // 40 s spans two intervals, yet no pass runs and no request is sent.
    clock->advance(std::chrono::seconds(40));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(a.syncing());
    EXPECT_EQ(server.requests().size(), before);

    // Signing in again clears it and syncs.
    signInAndSettle(alice);
    EXPECT_FALSE(a.requiresLogin());
    EXPECT_EQ(a.status(), u"Up to date"_qs);
}

} // namespace cloud_account_session_test
