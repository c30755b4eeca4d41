/*
 * Checks that a session journal whose writing process is killed mid-write still loads. The parent
 * test runs this same executable again, filtered to WriterChild, and passes the journal folder and
 * session id through environment variables. The child then appends transcript events without end.
 * The parent waits until the events file passes 2,000,000 bytes and sends SIGKILL. It then loads
 * the folder and checks that the journal is marked interrupted, lost at most one line, numbers its
 * events from zero without gaps and rebuilds the conversation.
 */
#include "app/journal/SessionJournal.h"

#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace brivane;

namespace session_journal_kill_test {

const char *writerFolderVariable = "BRIVANE_TEST_JOURNAL_WRITER_BASE";

// The writer half of the test below, run in a child process: it journals events until it
// is killed.
TEST(SessionJournalKill, WriterChild)
{
    const QString base = qEnvironmentVariable(writerFolderVariable);
    // An empty variable means gtest ran this test directly rather than as the child, so it skips
    // instead of writing forever.
    if (base.isEmpty())
        GTEST_SKIP() << "runs only as the child of SessionJournalKill.LeavesAJournalThatLoads";
    CloudInterview record;
    record.id = parseUuid(qEnvironmentVariable("BRIVANE_TEST_JOURNAL_SESSION")).value();
    SessionJournal journal(newUuid(), record, base);
    // Never ends on its own. n % 50 cycles through 50 transcript ids, so the rebuilt conversation
    // the parent checks holds exactly 50 entries.
    for (qint64 n = 0;; ++n) {
        const Transcript said {
            QStringLiteral("T%1").arg(n % 50), Speaker::interviewer, QString(200, u'w'), false, double(n)};
        journal.append(double(n), QStringLiteral("transcript"), QStringLiteral("Transcript"),
            QString::fromUtf8(encodeJson(said.toJson()).value()), std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, newUuid());
        if (n % 200 == 0)
            QThread::msleep(1);
    }
}

TEST(SessionJournalKill, LeavesAJournalThatLoads)
{
    const QString base = test::TemporaryHome::home() + QStringLiteral("/journals");
    const QUuid session = newUuid();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(writerFolderVariable), base);
    environment.insert(QStringLiteral("BRIVANE_TEST_JOURNAL_SESSION"), uuidUpper(session));
    // The killed child cannot remove its own temporary home: keep it inside this test's.
    const QString childTemp = test::TemporaryHome::home() + QStringLiteral("/child-tmp");
    ASSERT_TRUE(QDir().mkpath(childTemp));
    environment.insert(QStringLiteral("TMPDIR"), childTemp);
    child.setProcessEnvironment(environment);
    child.start(
        QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SessionJournalKill.WriterChild")});
    ASSERT_TRUE(child.waitForStarted());

    const QString events = base + u'/' + uuidLower(session) + QStringLiteral("/events.jsonl");
    QDeadlineTimer deadline(std::chrono::seconds(20));
    // Polls every 5 ms until the file holds 2,000,000 bytes, so the kill lands while writing is
    // under way. The 20 second deadline bounds a child that never gets going.
    while (QFileInfo(events).size() < 2'000'000 && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_FALSE(deadline.hasExpired()) << "the writer did not get going";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());

    auto loaded = SessionJournal::load(base + u'/' + uuidLower(session));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message.toStdString();
    EXPECT_TRUE(loaded->manifest.interrupted);
    EXPECT_LE(loaded->manifest.dropped, 1); // at most a torn last line
    EXPECT_GT(loaded->events.size(), 1'000);
    // Each surviving event must carry its own position as its sequence: no gap, duplicate or
    // reordering before the torn tail.
    for (qsizetype n = 0; n < loaded->events.size(); ++n)
        ASSERT_EQ(loaded->events.at(n).sequence, n);
    EXPECT_EQ(loaded->record.content.conversation.size(), 50);
    // The child set each event's time to its counter, so the record's last event time must match
    // the last event that loaded.
    EXPECT_EQ(loaded->record.last_event_seconds, loaded->events.last().time);
}

} // namespace session_journal_kill_test
