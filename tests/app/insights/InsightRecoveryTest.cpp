/*
 * Checks that an insight run left unfinished in the on-disk journal, for example by a crash, is
 * turned into an interview record at the next start. The kill test runs this same test binary
 * again as a child process, filtered to RunningChild, and passes it the journal root and the
 * session id through environment variables. The parent polls the journal file until a checkpoint
 * appears, kills the child with SIGKILL, and checks that the file still parses. A fresh
 * coordinator's recoverHistory then adds the run to the account replica as interrupted and
 * rewrites the file so nothing is left to recover. The other tests cover merging into an existing
 * local entry, leaving an uploaded entry untouched, files of another user and a file named in
 * lower case.
 */
#include "app/insights/InsightCoordinator.h"

#include "core/modelservice/ContextTokens.h"

#include "support/AccountHarness.h"
#include "support/FakeInsightService.h"
#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace insight_recovery_test {

// Carries the journal root to the child process. When it is unset, RunningChild skips itself, so
// in a normal suite run the child test does nothing.
const char *childRootVariable = "BRIVANE_TEST_INSIGHT_ROOT";

// Builds the path where the tests expect a session's journal file: the owner's folder from
// InsightJournal::folder, then the session UUID in upper case with a .json suffix. The lower-case
// test renames the file away from this name.
QString fileOf(const QString &root, const QUuid &owner, const QUuid &session)
{
    return InsightJournal::folder(root, owner) + u'/' + uuidUpper(session) + u".json"_qs;
}

// Returns nullopt when the file cannot be opened, is not JSON, or does not parse as a
// SessionAnalysis. A file that is missing and one that is only half written therefore look the
// same, and the polling loop simply tries again.
std::optional<SessionAnalysis> readBack(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto json = parseJson(file.readAll());
    if (!json)
        return std::nullopt;
    auto analysis = SessionAnalysis::fromJson(*json);
    return analysis ? std::optional<SessionAnalysis>(*analysis) : std::nullopt;
}

// Adds two helpers on top of AccountHarness, whose fake server and clock each coordinator built
// here is given.
class InsightRecovery : public AccountHarness
{
protected:
    // Each call builds a separate coordinator, and with it a separate journal, over the same root,
    // as happens after an application restart. This lets a test recover with a journal that has
    // not saved anything yet.
    std::unique_ptr<InsightCoordinator> coordinatorAt(const QString &root)
    {
        return std::make_unique<InsightCoordinator>(
            InsightCoordinator::Options {nullptr, true, server.baseUrl(), root, clock, clock->wallClock()});
    }

    // Writes a journal file at once, holding one run with no outcome, which is what a process that
    // died mid-run leaves behind. elapsedMs defaults to 2500 so that tests can check that the
    // recovered value is the saved one and not a new measurement.
    void saveUnfinished(const QString &root, const QUuid &owner, const QUuid &session, double elapsedMs = 2500)
    {
        QHash<QUuid, qint64> generations;
        InsightRun run = InsightRun::make(newUuid(), newUuid(), 0, u"Q"_qs, false);
        run.elapsedMs = elapsedMs;
        ASSERT_TRUE(InsightJournal::saveNow(root, generations, SessionAnalysis::make({}, {run}), owner, session, 1));
    }
};

// The half of the kill test that runs in a child process: one insight run whose stream
// never ends, saved every second by the checkpoint, until the parent kills it.
TEST(InsightRecoveryKill, RunningChild)
{
    // Only the parent sets this variable, so the child's body runs only when it was launched by
    // KillNineMidRunIsRecovered.
    const QString root = qEnvironmentVariable(childRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of InsightRecovery.KillNineMidRunIsRecovered";
    FakeHttpServer server;
    FakeInsightService service(server);
    // The stream stays open for 600 s, far longer than the parent's 20 s deadline, so the run can
    // never finish on its own before the kill.
    service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
        return FakeHttpReply::stream(FakeInsightService::answerLines(r, {u"Thinking"_qs}, {}), 600s);
    });
    InsightCoordinator coordinator({nullptr, true, server.baseUrl(), root, nullptr, nullptr});
    // An empty snapshot is enough to start the run, because this test only looks at what the
    // journal saves.
    coordinator.snapshot = []() -> QCoro::Task<std::expected<QJsonObject, AppError>> { co_return QJsonObject {}; };
    CloudCredential credential;
    credential.access_token = u"t"_qs;
    credential.user.id = alice;
    // value() throws if the session variable is missing or is not a UUID. The parent always sets
    // it to the upper-case form of its session id.
    coordinator.reset(alice, parseUuid(qEnvironmentVariable("BRIVANE_TEST_INSIGHT_SESSION")).value());
    Settings settings;
    settings.setInsightMode(InsightMode::onDemand);
    Interpretation interpretation;
    interpretation.question = u"What happens on a crash?"_qs;
    // The question observed here is the one the parent expects to find in the recovered run.
    coordinator.observe(interpretation, settings, credential, true, 0);
    // Pumps events forever, so the child ends only through the parent's SIGKILL.
    for (;;)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

TEST_F(InsightRecovery, KillNineMidRunIsRecovered)
{
    const QString root = TemporaryHome::home() + u"/insights"_qs;
    const QUuid session = newUuid();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childRootVariable), root);
    environment.insert(u"BRIVANE_TEST_INSIGHT_SESSION"_qs, uuidUpper(session));
    child.setProcessEnvironment(environment);
    // Starts this very executable again with a filter, so the child runs RunningChild alone.
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=InsightRecoveryKill.RunningChild"_qs});
    ASSERT_TRUE(child.waitForStarted());

    // Wait for a checkpoint save of the running run, then kill the process without warning.
    const QString file = fileOf(root, alice, session);
    // Polls every 20 ms for up to 20 s. A run must show at least 1000 ms elapsed before the loop
    // stops, so the kill happens after a checkpoint that was saved while the run was in progress.
    QDeadlineTimer deadline(20s);
    std::optional<SessionAnalysis> seen;
    while (!deadline.hasExpired()) {
        seen = readBack(file);
        if (seen && !seen->runs.isEmpty() && seen->runs.first().elapsedMs >= 1000)
            break;
        QThread::msleep(20);
    }
    ASSERT_FALSE(deadline.hasExpired()) << "the child never saved a checkpoint";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());

    // The file must still parse after the kill and hold one run with no outcome. A file that does
    // not parse comes back as nullopt here.
    const auto left = readBack(file);
    ASSERT_TRUE(left.has_value()) << "the file must never be torn";
    ASSERT_EQ(left->runs.size(), 1);
    EXPECT_FALSE(left->runs.first().outcome.has_value());

    // The next start of the application recovers it into the history.
    make();
    signInAndSettle(alice);
    auto coordinator = coordinatorAt(root);
    // The recovered record takes the session id as its id, a fixed title and date, and an import
    // hash that is the digest of the prefix plus the lower-case session id, even though the file
    // name uses upper case.
    run(coordinator->recoverHistory(account.get()));
    const auto &interviews = account->replica().interviews;
    ASSERT_EQ(interviews.size(), 1);
    const CloudInterview &record = interviews.first().record;
    EXPECT_EQ(record.id, session);
    EXPECT_EQ(record.title, u"Recovered conversation"_qs);
    EXPECT_EQ(record.interviewed_on, u"2025-03-01"_qs);
    EXPECT_EQ(record.import_hash, ContextTokens::digest(QString(u"mac-session:"_qs + uuidLower(session))));
    ASSERT_TRUE(record.analysis.has_value());
    const InsightRun &recovered = record.analysis->runs.first();
    EXPECT_EQ(recovered.outcome, InsightOutcome::interrupted);
    EXPECT_GE(recovered.elapsedMs, 1000);
    EXPECT_EQ(recovered.question, u"What happens on a crash?"_qs);

    // The file was rewritten without unfinished runs: nothing to recover any more.
    coordinator->journal().waitUntilIdle();
    EXPECT_EQ(readBack(file)->runs.first().outcome, InsightOutcome::interrupted);
    EXPECT_TRUE(InsightJournal::recoverNow(root, alice)->isEmpty());
}

TEST_F(InsightRecovery, AnExistingEntryKeepsItsContentAndAnotherUserGetsNothing)
{
    const QString root = TemporaryHome::home() + u"/insights"_qs;
    make();
    signInAndSettle(alice);

    // A local entry with a transcript keeps it and takes the recovered analysis.
    const QUuid kept = newUuid();
    CloudInterview local;
    local.id = kept;
    local.title = u"Acme · Mixed interview"_qs;
    local.interviewed_on = u"2025-02-28"_qs;
    local.content.screenText = u"def f(): pass"_qs;
    // The queued 500 makes the upload fail, so the saved entry stays local and not uploaded, as
    // the next assertion requires.
    server.enqueue("POST", u"/rest/v1/interview_sessions"_qs, FakeHttpReply::json(500, QJsonObject {}));
    account->saveInterview(local);
    settle();
    ASSERT_FALSE(account->replica().interviews.first().uploaded);
    // Writes an unfinished run under the same id as the local entry, so recovery has to merge into
    // that entry instead of adding a new one.
    saveUnfinished(root, alice, kept);

    auto coordinator = coordinatorAt(root);
    run(coordinator->recoverHistory(account.get()));
    const auto found = std::find_if(account->replica().interviews.cbegin(), account->replica().interviews.cend(),
        [&](const SyncedInterview &entry) { return entry.record.id == kept; });
    ASSERT_NE(found, account->replica().interviews.cend());
    // The merge keeps the local title and screen text and takes only the analysis, with the run
    // marked interrupted and its saved 2500 ms.
    EXPECT_EQ(found->record.title, u"Acme · Mixed interview"_qs);
    EXPECT_EQ(found->record.content.screenText, u"def f(): pass"_qs);
    ASSERT_TRUE(found->record.analysis.has_value());
    EXPECT_EQ(found->record.analysis->runs.first().outcome, InsightOutcome::interrupted);
    EXPECT_EQ(found->record.analysis->runs.first().elapsedMs, 2500);

    // Once uploaded, the entry is left as it is, and the file is still settled.
    settle();
    ASSERT_TRUE(account->replica().interviews.first().uploaded);
    // A new unfinished run with 9999 ms for the same id. Because the entry is already uploaded,
    // recovery must leave its analysis at 2500.
    saveUnfinished(root, alice, kept, 9999);
    auto later = coordinatorAt(root); // as after a restart: this journal has saved nothing yet
    run(later->recoverHistory(account.get()));
    EXPECT_EQ(account->replica().interviews.first().record.analysis->runs.first().elapsedMs, 2500);
    later->journal().waitUntilIdle();
    // The file is settled all the same, even though nothing was merged into the account.
    EXPECT_TRUE(InsightJournal::recoverNow(root, alice)->isEmpty());

    // Files of another user are not touched while alice is signed in.
    const QUuid bobs = newUuid();
    // Bob's file is written while alice is signed in. Recovery must leave it unfinished and add no
    // interview for it.
    saveUnfinished(root, bob, bobs);
    run(coordinator->recoverHistory(account.get()));
    EXPECT_FALSE(InsightJournal::recoverNow(root, bob)->isEmpty());
    EXPECT_EQ(account->replica().interviews.size(), 1);
}

// A file named with the conversation id in lower case is settled where it lies: no second
// copy under the upper-case name, nothing left to offer at the next sign-in.
TEST_F(InsightRecovery, AFileNamedInLowerCaseIsSettledInPlace)
{
    const QString root = TemporaryHome::home() + u"/insights"_qs;
    make();
    signInAndSettle(alice);
    const QUuid session = newUuid();
    saveUnfinished(root, alice, session);
    const QString folder = InsightJournal::folder(root, alice);
    const QString lower = uuidLower(session) + u".json"_qs;
    // Renames the upper-case file written by saveUnfinished to the lower-case form of the same
    // UUID.
    ASSERT_TRUE(QFile::rename(fileOf(root, alice, session), folder + u'/' + lower));

    auto coordinator = coordinatorAt(root);
    run(coordinator->recoverHistory(account.get()));
    coordinator->journal().waitUntilIdle();
    ASSERT_EQ(account->replica().interviews.size(), 1);
    // After recovery the folder holds only the lower-case file, so the rewrite happened in place
    // and no upper-case copy was created.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {lower});
    EXPECT_EQ(readBack(folder + u'/' + lower)->runs.first().outcome, InsightOutcome::interrupted);
    EXPECT_TRUE(InsightJournal::recoverNow(root, alice)->isEmpty());
}

} // namespace insight_recovery_test
