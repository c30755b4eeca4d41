/*
 * Drives PreparationStore against a fake preparation service on a local test server, beside an
 * account harness that signs users in and out and controls the clock. Each test starts load or
 * action tasks, runs them to completion, then checks the store's state, message, busy flag and
 * owner together with the requests the fake recorded. The cases cover error texts, the credential
 * check, refusing overlapping sequences, follow-up state fetches after actions, and the analysis
 * loop. They also cover replies that arrive after the account changed, after the store was reset,
 * abandoned or destroyed, and after a timeout or cancellation.
 */
#include "app/preparation/PreparationStore.h"

#include "support/AccountHarness.h"
#include "support/FakePreparationService.h"

#include <QSignalSpy>

using namespace brivane;
using namespace brivane::test;

namespace preparation_store_test {

// The store's generic failure text and its expired-session text, compared verbatim.
const QString unavailable = u"Preparation is temporarily unavailable. Your notes are unchanged."_qs;
const QString expired = u"Your session expired. Sign in again; unsynced edits are kept on this computer."_qs;

// A store over the fake preparation service, beside an account signed in as Alice.
class PreparationStoreTest : public AccountHarness
{
protected:
    // Every test starts signed in, with the fake holding two targets and t1 current.
    void SetUp() override
    {
        make().start();
        signInAndSettle(alice);
        preparation.setState(FakePreparationService::state(
            {FakePreparationService::target(u"t1"_qs), FakePreparationService::target(u"t2"_qs, u"Beta"_qs)},
            u"t1"_qs));
    }

    // The default resource timeout is long enough that only the test that passes a short one times
    // out. The harness's id generator is passed as the source of new ids.
    PreparationStore::Session session(std::chrono::milliseconds resourceTimeout = std::chrono::seconds(130))
    {
        return {server.baseUrl(), resourceTimeout, &newUuid};
    }

    // analyze defaults to false, so plain loads never start the analysis loop.
    void load(bool analyze = false) { run(store->load(account.get(), analyze)); }
    // Returns the text the action yields. Only start_story yields one here: the new material's id.
    std::optional<QString> act(PreparationAction body, bool analyze = false)
    {
        return run(store->action(std::move(body), account.get(), analyze));
    }
    // Empty when there is no state or no current target.
    [[nodiscard]] QString currentTarget() const
    {
        return store->state() && store->state()->target ? store->state()->target->id : QString();
    }

    FakePreparationService preparation {server};
    // Built with the default session. A test needing another timeout replaces it.
    std::unique_ptr<PreparationStore> store = std::make_unique<PreparationStore>(session());
};

TEST_F(PreparationStoreTest, LoadFetchesTheStateWithTheBearerToken)
{
    QSignalSpy busy(store.get(), &PreparationStore::busyChanged);
    QSignalSpy state(store.get(), &PreparationStore::stateChanged);
    QSignalSpy message(store.get(), &PreparationStore::messageChanged);
    load();

    EXPECT_EQ(currentTarget(), u"t1"_qs);
    EXPECT_EQ(store->state()->targets.size(), 2);
    EXPECT_FALSE(store->busy());
    EXPECT_EQ(store->message(), QString());
    EXPECT_EQ(store->owner(), alice);
    // The owner change, then the sequence: busy on and off, message cleared, state stored.
    EXPECT_EQ(busy.count(), 3);
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(message.count(), 2);

    const auto requests = preparation.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).method, "GET");
    EXPECT_FALSE(requests.at(0).hasQuery);
    EXPECT_TRUE(requests.at(0).body.isEmpty());
    // The bearer is the account's shared access token as it stands. A GET has no body and so sends
    // no Content-Type.
    EXPECT_EQ(requests.at(0).header("Authorization"), "Bearer " + account->sharedCredential()->access_token.toUtf8());
    EXPECT_FALSE(requests.at(0).header("Content-Type"));
}

TEST_F(PreparationStoreTest, FailuresLeaveTheirTextAndTheLastState)
{
    load();
    const auto before = store->state();
    struct Case {
        const char *name;
        FakeHttpReply reply;
        QString message;
    };
    // Any non-200 status is a failure, even 201 with a valid state. Only a string "error" field is
    // shown; everything else gets the generic text.
    const QList<Case> cases {
        {"service text", FakePreparationService::errorReply(500, u"The guide is being updated."_qs),
            u"The guide is being updated."_qs},
        {"empty 500", FakeHttpReply::text(500, ""), unavailable},
        {"error not a string", FakeHttpReply::json(503, QJsonObject {{u"error"_qs, 42}}), unavailable},
        {"valid state with 201", FakeHttpReply::json(201, FakePreparationService::state({}, {})), unavailable},
        {"HTML page", FakeHttpReply::text(502, "<html>Bad gateway</html>", "text/html"), unavailable},
    };
    for (const Case &c : cases) {
        // failNext queues a one-off reply for the next request with that method, ahead of the
        // fake's normal answer.
        preparation.failNext("GET", c.reply);
        load();
        EXPECT_EQ(store->message(), c.message) << c.name;
        EXPECT_EQ(store->state(), before) << c.name;
        EXPECT_FALSE(store->busy()) << c.name;
    }

    // A 200 body that is no state: the decoder's own words, state kept.
    preparation.failNext("GET", FakeHttpReply::json(200, QJsonObject {{u"targets"_qs, QJsonArray()}}));
    load();
    // The decoder's message names the type and the missing key.
    EXPECT_EQ(store->message(), u"PreparationState.requirements: required key is missing"_qs);
    EXPECT_EQ(store->state(), before);

    // A transport failure passes Qt's text on; the next good load clears the message.
    preparation.failNext("GET", FakeHttpReply::dropped());
    // The following load succeeds although two drops were queued, so the first load has used both.
    preparation.failNext("GET", FakeHttpReply::dropped());
    load();
    EXPECT_FALSE(store->message().isEmpty());
    EXPECT_NE(store->message(), unavailable);
    load();
    EXPECT_EQ(store->message(), QString());
}

TEST_F(PreparationStoreTest, NothingIsSentWithoutAUsableCredential)
{
    // Moving the wall clock far ahead makes the stored credential expired.
    clock->setWallNow(QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC));
    load();
    EXPECT_EQ(store->message(), expired);
    // The action yields no text and nothing reaches the fake: the credential check comes before
    // any request.
    EXPECT_EQ(act(PreparationAction::activate(u"t2"_qs)), std::nullopt);
    EXPECT_EQ(store->message(), expired);
    EXPECT_FALSE(store->busy());
    EXPECT_TRUE(preparation.requests().isEmpty());
}

TEST_F(PreparationStoreTest, OwnerFollowsTheSignedInUser)
{
    load();
    ASSERT_EQ(currentTarget(), u"t1"_qs);

    run(account->signOut());
    // While signed out, the load sends nothing and clears state and owner. The request count stays
    // at the first load's single GET.
    load();
    EXPECT_EQ(store->state(), std::nullopt);
    EXPECT_EQ(store->owner(), std::nullopt);
    EXPECT_EQ(preparation.requests().size(), 1);

    signInAndSettle(bob);
    QList<bool> hadState;
    QObject::connect(store.get(), &PreparationStore::stateChanged, store.get(),
        [&] { hadState.append(store->state().has_value()); });
    preparation.setState(FakePreparationService::state({FakePreparationService::target(u"b1"_qs)}, u"b1"_qs));
    load();
    EXPECT_EQ(store->owner(), bob);
    EXPECT_EQ(currentTarget(), u"b1"_qs);
    EXPECT_EQ(hadState, (QList<bool> {false, true}));
}

TEST_F(PreparationStoreTest, ASecondSequenceIsRefusedWhileBusy)
{
    // The delay holds the first load in flight while the others are tried.
    preparation.setDelay(std::chrono::milliseconds(300));
    auto first = store->load(account.get(), false);
    EXPECT_TRUE(store->busy());
    const QUuid epoch = store->epoch();
    // The refused load and action send nothing, leave busy on and keep the epoch of the running
    // sequence.
    load();
    EXPECT_EQ(act(PreparationAction::activate(u"t2"_qs)), std::nullopt);
    EXPECT_TRUE(store->busy());
    EXPECT_EQ(store->epoch(), epoch);
    run(std::move(first));
    EXPECT_FALSE(store->busy());
    EXPECT_EQ(preparation.requests().size(), 1);
}

TEST_F(PreparationStoreTest, ActionRepliesAreToldApartByContent)
{
    QJsonObject incomplete = FakePreparationService::target(u"t2"_qs);
    incomplete.remove(u"guide"_qs);
    struct Case {
        const char *name;
        FakeHttpReply reply;
        // The follow-up GET's raw query; absent when no GET follows.
        std::optional<QByteArray> followUp;
    };
    // A full state is applied as is. A reply holding a complete target leads to a GET for that
    // target. Any other reply, even plain text, leads to a GET with no query. None of these counts
    // as an error.
    const QList<Case> cases {
        {"a full state", FakeHttpReply::json(200, FakePreparationService::state({}, {})), std::nullopt},
        {"a saved target",
            FakeHttpReply::json(200, QJsonObject {{u"target"_qs, FakePreparationService::target(u"t2"_qs)}}),
            QByteArray("target=t2")},
        {"neither", FakeHttpReply::json(200, QJsonObject {{u"ok"_qs, true}}), QByteArray()},
        {"an incomplete target", FakeHttpReply::json(200, QJsonObject {{u"target"_qs, incomplete}}), QByteArray()},
        {"not JSON", FakeHttpReply::text(200, "done"), QByteArray()},
    };
    for (const Case &c : cases) {
        const qsizetype before = preparation.requests().size();
        preparation.failNext("POST", c.reply);
        // The action yields no text in every case; a saved target does not report its id.
        EXPECT_EQ(act(PreparationAction::saveTarget(PreparationTargetFields(u"Acme"_qs, u"Engineer"_qs, {}, {}))),
            std::nullopt)
            << c.name;
        const auto requests = preparation.requests().mid(before);
        ASSERT_EQ(requests.size(), c.followUp ? 2 : 1) << c.name;
        if (c.followUp) {
            EXPECT_EQ(requests.at(1).method, "GET") << c.name;
            EXPECT_EQ(requests.at(1).rawQuery, *c.followUp) << c.name;
        }
        EXPECT_EQ(store->message(), QString()) << c.name;
        EXPECT_TRUE(store->state().has_value()) << c.name;
    }
    // The last case ended with a plain GET of the fake's state, so t1 is current again.
    EXPECT_EQ(currentTarget(), u"t1"_qs);
}

TEST_F(PreparationStoreTest, FollowUpFailureIsReported)
{
    load();
    const auto before = store->state();
    // An empty object is neither a state nor a target, so a plain GET follows. Its reply fails
    // decoding because targets is not an array.
    preparation.failNext("POST", FakeHttpReply::json(200, QJsonObject()));
    preparation.failNext("GET", FakeHttpReply::json(200, QJsonObject {{u"targets"_qs, 1}}));
    act(PreparationAction::activate(u"t2"_qs));
    EXPECT_FALSE(store->message().isEmpty());
    EXPECT_EQ(store->state(), before);

    preparation.failNext("POST", FakePreparationService::errorReply(409, u"This target changed."_qs));
    act(PreparationAction::activate(u"t2"_qs));
    EXPECT_EQ(store->message(), u"This target changed."_qs);
    // Both POSTs reached the service, even though neither produced a new state.
    EXPECT_EQ(preparation.actions().size(), 2);
}

TEST_F(PreparationStoreTest, TargetIdIsOneQueryValue)
{
    preparation.failNext("POST",
        FakeHttpReply::json(200, QJsonObject {{u"target"_qs, FakePreparationService::target(u"a&target=b#c+d"_qs)}}));
    act(PreparationAction::saveTarget(PreparationTargetFields(u"Acme"_qs, u"Engineer"_qs, {}, {})));
    const auto requests = preparation.requests();
    ASSERT_EQ(requests.size(), 2);
    // Each reserved character is percent-encoded, including +, which form decoding would read as a
    // space.
    EXPECT_EQ(requests.at(1).rawQuery, "target=a%26target%3Db%23c%2Bd");
}

TEST_F(PreparationStoreTest, StartStoryNamesTheMaterialAndRequestsASync)
{
    load();
    const auto before = store->state();
    // The fake answers start_story with this material id.
    preparation.setNewMaterial(uuidUpper(numbered(70)));
    // The analysis flags would start the loop for any other reply.
    preparation.setState(
        FakePreparationService::state({FakePreparationService::target(u"t1"_qs)}, u"t1"_qs, true, true));
    const auto material = act(PreparationAction::startStory(u"t1"_qs, u"r1"_qs), true);
    EXPECT_EQ(material, uuidUpper(numbered(70)));
    // A successful start_story starts an account sync.
    EXPECT_TRUE(account->syncing());
    settle();
    // The reply named only the material, so the state from the earlier load stays and no analysis
    // pass or GET follows.
    EXPECT_EQ(store->state(), before);
    EXPECT_EQ(preparation.actions(), QStringList {u"start_story"_qs});
    EXPECT_FALSE(store->busy());
}

TEST_F(PreparationStoreTest, AnalysisRunsWhileTheServiceAsksForIt)
{
    const QJsonArray targets {FakePreparationService::target(u"t1"_qs), FakePreparationService::target(u"t2"_qs)};
    // The first pass makes t2 current: the next pass analyses t2.
    preparation.setState(FakePreparationService::state(targets, u"t1"_qs, true, true));
    // Each analyze POST returns the next step. The third step clears needs_analysis, which ends
    // the loop.
    preparation.setAnalysisSteps({FakePreparationService::state(targets, u"t2"_qs, true, true),
        FakePreparationService::state(targets, u"t2"_qs, true, true),
        FakePreparationService::state(targets, u"t2"_qs, false, true)});
    act(PreparationAction::activate(u"t1"_qs), true);
    // The activate reply already asks for analysis, so three analyze passes follow it.
    EXPECT_EQ(preparation.actions(), (QStringList {u"activate"_qs, u"analyze"_qs, u"analyze"_qs, u"analyze"_qs}));
    const auto posts = server.requestsTo("POST", FakePreparationService::path);
    // posts[0] is the activate. Each analyze names the target that was current in the previous
    // reply.
    EXPECT_EQ(posts.at(1).jsonBody().value(u"target_id"_qs).toString(), u"t1"_qs);
    EXPECT_EQ(posts.at(2).jsonBody().value(u"target_id"_qs).toString(), u"t2"_qs);
    EXPECT_FALSE(store->state()->needs_analysis);
    EXPECT_FALSE(store->busy());

    // Without the model, or with analyze false, nothing is analysed.
    preparation.setState(FakePreparationService::state(targets, u"t1"_qs, true, false));
    // The model-available flag is false here, so the loop does not start even with analyze true.
    load(true);
    preparation.setState(FakePreparationService::state(targets, u"t1"_qs, true, true));
    load(false);
    // Still the four actions from the first sequence.
    EXPECT_EQ(preparation.actions().size(), 4);
    EXPECT_TRUE(store->state()->needs_analysis);

    // A failing pass is the sequence's failure; the state of the last good pass stays.
    preparation.setAnalysisSteps({FakePreparationService::state(targets, u"t2"_qs, true, true)});
    // The queued replies answer ahead of the analysis steps: the activate reply, one good pass
    // that makes t2 current, then a 429.
    preparation.failNext(
        "POST", FakeHttpReply::json(200, FakePreparationService::state(targets, u"t1"_qs, true, true)));
    preparation.failNext(
        "POST", FakeHttpReply::json(200, FakePreparationService::state(targets, u"t2"_qs, true, true)));
    preparation.failNext("POST", FakePreparationService::errorReply(429, u"Analysis limit reached for today."_qs));
    act(PreparationAction::activate(u"t1"_qs), true);
    EXPECT_EQ(store->message(), u"Analysis limit reached for today."_qs);
    // t2 comes from the last good pass, kept after the failure.
    EXPECT_EQ(currentTarget(), u"t2"_qs);
}

TEST_F(PreparationStoreTest, ALateReplyForAnEarlierAccountChangesNothing)
{
    load();
    // Even a late failure says nothing any more.
    preparation.failNext(
        "POST", FakePreparationService::errorReply(500, u"Too late."_qs).after(std::chrono::milliseconds(400)));
    auto story = store->action(PreparationAction::startStory(u"t1"_qs, u"r1"_qs), account.get(), true);
    // Two requests means the start_story POST has reached the fake after the load's GET.
    ASSERT_TRUE(waitUntil([&] { return preparation.requests().size() == 2; }));

    // Alice signs out while the action is in flight and the workspace resets the store.
    run(account->signOut());
    // reset clears state and busy at once, without waiting for the pending reply.
    store->reset(*account);
    EXPECT_EQ(store->state(), std::nullopt);
    EXPECT_FALSE(store->busy());
    // The late 500 yields no text and leaves no message.
    EXPECT_EQ(run(std::move(story)), std::nullopt);
    EXPECT_EQ(store->state(), std::nullopt);
    EXPECT_EQ(store->message(), QString());
}

TEST_F(PreparationStoreTest, RepliesForAliceAreDroppedOnceBobSignedIn)
{
    load();
    const auto before = store->state();
    // What the service would answer Alice now; none of it may reach the store.
    preparation.setState(FakePreparationService::state({FakePreparationService::target(u"late"_qs)}, u"late"_qs));
    preparation.setDelay(std::chrono::milliseconds(400));

    // Switches once the request to drop (the `count`th of the test) is in flight.
    const auto switchToBob = [&](const char *what, qsizetype count, auto task) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(waitUntil([&] { return preparation.requests().size() == count; }));
        run(account->signOut());
        signInAndSettle(bob);
        run(std::move(task));
        EXPECT_EQ(store->state(), before);
        EXPECT_FALSE(store->busy());
        EXPECT_EQ(store->message(), QString());
        EXPECT_EQ(store->owner(), alice);
        // Nothing was synced on Alice's behalf into Bob's account.
        EXPECT_FALSE(account->syncing());
        run(account->signOut());
        signInAndSettle(alice);
    };

    // Nobody reset the store: the owner check alone drops each reply.
    switchToBob("load", 2, store->load(account.get(), true));
    // The third request is the start_story POST.
    switchToBob("story", 3, store->action(PreparationAction::startStory(u"t1"_qs, u"r1"_qs), account.get(), true));
    // The follow-up state request of a saved target.
    preparation.setDelay(std::chrono::milliseconds(0));
    // The POST answers at once with a target. The delayed GET that follows is the fifth request.
    preparation.failNext(
        "POST", FakeHttpReply::json(200, QJsonObject {{u"target"_qs, FakePreparationService::target(u"late"_qs)}}));
    preparation.failNext(
        "GET", FakeHttpReply::json(200, FakePreparationService::state({}, {})).after(std::chrono::milliseconds(400)));
    auto saving
        = store->action(PreparationAction::saveTarget(PreparationTargetFields(u"Acme"_qs, u"Engineer"_qs, {}, {})),
            account.get(), true);
    switchToBob("follow-up", 5, std::move(saving));

    // Bob's first load starts from an empty state.
    preparation.setState(FakePreparationService::state({FakePreparationService::target(u"b1"_qs)}, u"b1"_qs));
    run(account->signOut());
    signInAndSettle(bob);
    load();
    EXPECT_EQ(store->owner(), bob);
    EXPECT_EQ(currentTarget(), u"b1"_qs);
}

TEST_F(PreparationStoreTest, AbandonedWorkEndsAfterTheReplyInFlight)
{
    const QJsonArray targets {FakePreparationService::target(u"t1"_qs)};
    preparation.setState(FakePreparationService::state(targets, u"t1"_qs, true, true));
    QList<QJsonObject> steps;
    // All twenty steps still need analysis, so only abandoning ends the loop. Each step's done
    // count differs, so every state is distinct.
    for (int i = 0; i < 20; ++i) {
        QJsonObject step = FakePreparationService::state(targets, u"t1"_qs, true, true);
        step.insert(u"coverage"_qs, QJsonObject {{u"done"_qs, i}, {u"total"_qs, 20}, {u"materials"_qs, 1}});
        steps.append(step);
    }
    preparation.setAnalysisSteps(steps);
    preparation.setDelay(std::chrono::milliseconds(150));

    auto loading = store->load(account.get(), true);
    // Two actions at the fake means an analyze pass has been sent.
    ASSERT_TRUE(waitUntil([&] { return preparation.actions().size() == 2; }, std::chrono::seconds(10)));
    const auto seen = store->state();
    // abandonWork clears busy at once.
    store->abandonWork();
    EXPECT_FALSE(store->busy());
    // A new sequence may start at once; the old one no longer touches busy.
    QSignalSpy busy(store.get(), &PreparationStore::busyChanged);
    run(std::move(loading));
    // The pending reply is neither applied nor followed by another pass.
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(store->state(), seen);
    EXPECT_EQ(preparation.actions().size(), 2);
    EXPECT_EQ(store->message(), QString());
}

TEST_F(PreparationStoreTest, SlowAndCancelledRequests)
{
    // A 200 ms resource timeout against a 2 s delay.
    store = std::make_unique<PreparationStore>(session(std::chrono::milliseconds(200)));
    preparation.setDelay(std::chrono::seconds(2));
    load();
    EXPECT_EQ(store->message(), u"The request timed out."_qs);
    EXPECT_FALSE(store->busy());

    // A request cancelled in flight fails like a transport failure.
    store = std::make_unique<PreparationStore>(session());
    CancelToken cancel;
    auto loading = store->load(account.get(), false, cancel);
    // Cancels only once the request is at the server, so the cancellation happens in flight.
    ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1));
    cancel.cancel();
    run(std::move(loading));
    EXPECT_EQ(store->message(), u"Cancelled."_qs);
    EXPECT_FALSE(store->busy());
}

TEST_F(PreparationStoreTest, AStoreGoneMidRequestIsLeftAlone)
{
    preparation.setDelay(std::chrono::milliseconds(200));
    auto loading = store->load(account.get(), true);
    // A second store sends start_story on the same account while the first is loading.
    auto acting = std::make_unique<PreparationStore>(session());
    auto story = acting->action(PreparationAction::startStory(u"t1"_qs, u"r1"_qs), account.get(), true);
    ASSERT_TRUE(waitUntil([&] { return preparation.requests().size() == 2; }));
    // Both stores are destroyed while their replies are pending. The tasks still finish.
    store.reset();
    acting.reset();
    run(std::move(loading));
    EXPECT_EQ(run(std::move(story)), std::nullopt);
    // No sync was started for the story whose store was gone.
    EXPECT_FALSE(account->syncing());
}

} // namespace preparation_store_test
