/*
 * These tests cover the insight journal. It writes one JSON snapshot per owner and conversation
 * into the owner's folder, and it later recovers sessions whose runs never finished. The helpers
 * build analyses from runs with a chosen outcome and elapsed time. They also read a snapshot file
 * back into a SessionAnalysis for comparison. The synchronous saveNow and recoverNow calls are
 * tested directly against a shared generation map. The queued journal is then driven through its
 * worker and waited on before the file is checked.
 */
#include "app/insights/InsightJournal.h"

#include "core/foundation/Uuid.h"

#include "support/AsyncTest.h"
#include "support/QtPrinters.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace brivane;

namespace insight_journal_test {

// The run gets new ids each call. An empty outcome makes it an unfinished run, which recovery
// later marks as interrupted.
InsightRun runWith(std::optional<InsightOutcome> outcome, double elapsedMs = 10)
{
    InsightRun run = InsightRun::make(newUuid(), newUuid(), 0, u"Q"_qs, false);
    run.outcome = outcome;
    run.elapsedMs = elapsedMs;
    return run;
}

SessionAnalysis analysisOf(QList<InsightRun> runs)
{
    return SessionAnalysis::make({}, runs);
}

std::optional<SessionAnalysis> readBack(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only a file that cannot be opened, or JSON that fromJson rejects, yields nullopt here.
    auto analysis = SessionAnalysis::fromJson(parseJson(file.readAll()).value());
    return analysis ? std::optional<SessionAnalysis>(*analysis) : std::nullopt;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Being a gtest assertion in a void helper, a failure stops only this helper and not the
    // calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(InsightJournal, GenerationsKeepTheNewestSnapshot)
{
    const QString root = test::TemporaryHome::home();
    const QUuid owner = newUuid();
    const QUuid session = newUuid();
    const QString file = InsightJournal::folder(root, owner) + u'/' + uuidUpper(session) + u".json"_qs;
    QHash<QUuid, qint64> generations;
    const SessionAnalysis five = analysisOf({runWith(InsightOutcome::displayed, 5)});
    const SessionAnalysis four = analysisOf({runWith(InsightOutcome::failed, 4)});

    // A negative generation for an unseen session still reports success, but nothing reaches disk,
    // as the next line checks.
    EXPECT_TRUE(InsightJournal::saveNow(root, generations, four, owner, newUuid(), -1).has_value());
    EXPECT_FALSE(QFileInfo::exists(InsightJournal::folder(root, owner))); // negative first generation: not written
    // The file ends up holding five. Generation 4 is older than the recorded 5 and is skipped, and
    // the second generation 5 is not newer, so it is skipped too.
    ASSERT_TRUE(InsightJournal::saveNow(root, generations, five, owner, session, 5).has_value());
    ASSERT_TRUE(InsightJournal::saveNow(root, generations, four, owner, session, 4).has_value());
    ASSERT_TRUE(InsightJournal::saveNow(root, generations, four, owner, session, 5).has_value());
    EXPECT_EQ(readBack(file), five);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // The snapshot must carry no group or other permission bits and must not be executable by its
    // owner. The folder must carry no group or other bits.
    EXPECT_EQ(QFileInfo(file).permissions() & (others | QFile::ExeOwner), QFile::Permissions());
    EXPECT_EQ(QFileInfo(InsightJournal::folder(root, owner)).permissions() & others, QFile::Permissions());
    // Generation zero for a new session is accepted, unlike -1.
    EXPECT_TRUE(InsightJournal::saveNow(root, generations, five, owner, newUuid(), 0).has_value());

    // A failed write still uses up its generation.
    const QUuid blocked = newUuid();
    const QString blockedRoot = root + u"/blocked"_qs;
    QDir().mkpath(blockedRoot + u"/accounts/"_qs + uuidLower(blocked));
    // A plain file sitting at the folder's path makes the generation 6 write fail.
    writeFile(InsightJournal::folder(blockedRoot, blocked), "a file where the folder belongs");
    EXPECT_FALSE(InsightJournal::saveNow(blockedRoot, generations, five, blocked, session, 6).has_value());
    QFile::remove(InsightJournal::folder(blockedRoot, blocked));
    // With the obstruction gone, generation 6 is already spent, so this save succeeds without
    // creating the folder.
    EXPECT_TRUE(InsightJournal::saveNow(blockedRoot, generations, four, blocked, session, 6).has_value());
    EXPECT_FALSE(QFileInfo::exists(InsightJournal::folder(blockedRoot, blocked)));
    // Generation 7 is newer, so it is written.
    ASSERT_TRUE(InsightJournal::saveNow(blockedRoot, generations, four, blocked, session, 7).has_value());
    EXPECT_EQ(readBack(InsightJournal::folder(blockedRoot, blocked) + u'/' + uuidUpper(session) + u".json"_qs), four);
}

TEST(InsightJournal, RecoversOnlyUnfinishedRunsOfItsOwnFiles)
{
    const QString root = test::TemporaryHome::home();
    const QUuid owner = newUuid();
    // A missing folder gives an empty success rather than an error.
    auto nothing = InsightJournal::recoverNow(root, owner);
    ASSERT_TRUE(nothing.has_value());
    EXPECT_TRUE(nothing->isEmpty());

    QHash<QUuid, qint64> generations;
    const QUuid open = newUuid();
    InsightEntry card = InsightEntry::make(newUuid(), newUuid(), 0, u"T"_qs, u"B"_qs, {}, {}, std::nullopt, 1);
    const InsightRun finished = runWith(InsightOutcome::displayed);
    const InsightRun unfinished = runWith(std::nullopt, 4321);
    SessionAnalysis saved = SessionAnalysis::make({card}, {finished, unfinished});
    // Only this conversation holds an unfinished run. The fully finished and the empty analyses
    // saved next are not recovered.
    ASSERT_TRUE(InsightJournal::saveNow(root, generations, saved, owner, open, 1).has_value());
    ASSERT_TRUE(InsightJournal::saveNow(root, generations, analysisOf({finished}), owner, newUuid(), 1).has_value());
    ASSERT_TRUE(InsightJournal::saveNow(root, generations, analysisOf({}), owner, newUuid(), 1).has_value());
    const QString folder = InsightJournal::folder(root, owner);
    const QByteArray unfinishedJson = encodeJson(analysisOf({unfinished}).toJson()).value();
    // These decoys must all be ignored: an upper-case extension, a name that is not a uuid, JSON
    // without an analysis body, a .txt file, and a folder.
    writeFile(folder + u'/' + uuidUpper(newUuid()) + u".JSON"_qs, unfinishedJson);
    writeFile(folder + u"/notes.json"_qs, unfinishedJson);
    writeFile(folder + u'/' + uuidUpper(newUuid()) + u".json"_qs, "{\"schema_version\":1}");
    writeFile(folder + u'/' + uuidLower(newUuid()) + u".txt"_qs, unfinishedJson);
    QDir().mkpath(folder + u'/' + uuidUpper(newUuid()) + u".json"_qs); // a folder with a file's name

    auto recovered = InsightJournal::recoverNow(root, owner);
    ASSERT_TRUE(recovered.has_value()) << recovered.error().toStdString();
    ASSERT_EQ(recovered->size(), 1);
    const InsightJournal::Recovered &item = recovered->first();
    EXPECT_EQ(item.conversation, open);
    EXPECT_EQ(item.analysis.insights, saved.insights);
    EXPECT_EQ(item.analysis.runs.at(0), finished);
    // The unfinished run becomes interrupted and keeps its last elapsed time of 4321. Its end time
    // stays empty, and the performance report counts it once.
    const InsightRun &marked = item.analysis.runs.at(1);
    EXPECT_EQ(marked.outcome, InsightOutcome::interrupted);
    EXPECT_EQ(marked.reason, u"Application interrupted; last observed elapsed time only"_qs);
    EXPECT_EQ(marked.elapsedMs, 4321);
    EXPECT_FALSE(marked.endedAt.has_value());
    EXPECT_EQ(item.analysis.performance_report.outcomes.value(u"interrupted"_qs), 1);
    EXPECT_EQ(readBack(folder + u'/' + uuidUpper(open) + u".json"_qs), saved); // recovery changes no file

    // Files are found whatever the case of their conversation id.
    QFile::rename(folder + u'/' + uuidUpper(open) + u".json"_qs, folder + u'/' + uuidLower(open) + u".json"_qs);
    EXPECT_EQ(InsightJournal::recoverNow(root, owner)->size(), 1);
}

TEST(InsightJournal, QueuedSavesAndRecoveryRunOnTheWorker)
{
    const QString root = test::TemporaryHome::home();
    const QUuid owner = newUuid();
    const QUuid session = newUuid();
    InsightJournal journal(root);
    // Twenty saves are queued with rising generations, and each run's elapsed time equals its
    // generation. Reading elapsed 20 back proves the last one won.
    for (qint64 generation = 1; generation <= 20; ++generation)
        journal.save(analysisOf({runWith(std::nullopt, double(generation))}), owner, session, generation);
    // Generation 3 arrives after 20 has been queued, so the worker drops it.
    journal.save(analysisOf({runWith(std::nullopt, 1)}), owner, session, 3); // overtaken: dropped
    // Waiting is needed before the file is read, because the saves run on the worker.
    journal.waitUntilIdle();
    const auto onDisk = readBack(InsightJournal::folder(root, owner) + u'/' + uuidUpper(session) + u".json"_qs);
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ(onDisk->runs.first().elapsedMs, 20);

    auto recovering = journal.recover(owner);
    // The outer value is the task's result and the inner one is recovery's own success. The
    // session counts because its only run is unfinished.
    const auto recovered = test::runTask(std::move(recovering));
    ASSERT_TRUE(recovered.has_value());
    ASSERT_TRUE(recovered->has_value());
    EXPECT_EQ((*recovered)->size(), 1);
}

} // namespace insight_journal_test
