/*
 * Exercises SessionJournal end to end. Appending is checked for numbering, masking, body, count
 * and file-size limits, disk syncs off the test thread and private file modes. Also covered are
 * finishing, loading finished, interrupted and damaged journals, listing journals that wait for
 * upload, deletion, the upload marker, chunking and debug snapshots. Helpers build a fixed
 * interview record, an Environment whose sync callback records the file's line count through
 * SyncProbe, and hand-written JSON lines for journal files placed on disk directly. Asynchronous
 * results such as counters(), flush() and finish() are awaited with QCoro::waitFor before anything
 * is compared.
 */
#include "app/journal/SessionJournal.h"

#include "core/async/ManualClock.h"
#include "core/diagnostics/DebugPromptText.h"
#include "core/diagnostics/DiagnosticPrivacy.h"
#include "core/foundation/PrivateFiles.h"
#include "support/SyncedFolders.h"
#include "support/TemporaryHome.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace brivane;
using brivane::test::TemporaryHome;

namespace session_journal_test {

// A fixed owner, so every test's journals sit under the same root(owner) path.
const QUuid owner = parseUuid(u"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9").value();

// Returns an interview with fixed metadata. The id is new on each call by default, so separate
// calls get separate journal folders.
CloudInterview record(const QUuid &id = newUuid())
{
    CloudInterview r;
    r.id = id;
    r.title = QStringLiteral("Acme · Technical");
    r.company = QStringLiteral("Acme");
    r.role = QStringLiteral("Engineer");
    r.interviewed_on = QStringLiteral("2026-10-02");
    r.import_hash = QStringLiteral("h");
    return r;
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare alike.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records every forced write to disk: which thread did it and how many lines the file
// held then. A scripted answer lets a test make it fail.
struct SyncProbe {
    // Guards linesAtSync and the answer, since the sync callback runs on the journal's side while
    // the test reads the list afterwards.
    std::mutex mutex;
    QList<qsizetype> linesAtSync;
    // Set when any sync runs on the thread that created the probe. Tests expect it to stay false.
    std::atomic<bool> onCallerThread = false;
    // By default every sync succeeds. A test swaps this out to fail the sync seen at a chosen line
    // count.
    std::function<bool(qsizetype)> answer = [](qsizetype) { return true; };
    // Captured at construction, so it is the test thread that made the probe.
    QThread *caller = QThread::currentThread();
};

// Pairs a clock with a sync callback that reads the synced file, counts its newlines and returns
// the probe's answer for that count. A sync after the fifth line records 5.
SessionJournal::Environment environment(
    const std::shared_ptr<SyncProbe> &probe, std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>())
{
    return SessionJournal::Environment {
        clock,
        [probe](int fd) {
            // The journal's handle is write-only: read the same file through /proc.
            const QByteArray data = readAll(QStringLiteral("/proc/self/fd/%1").arg(fd));
            std::lock_guard lock(probe->mutex);
            if (QThread::currentThread() == probe->caller)
                probe->onCallerThread = true;
            // Counting newlines gives the number of complete lines at the moment of the sync,
            // which is what the sync-schedule test compares.
            const qsizetype lines = data.count('\n');
            probe->linesAtSync.append(lines);
            return probe->answer(lines);
        },
    };
}

// Appends with a fixed title and no request id, group, duration or status, so only the kind, body
// and time vary between calls.
void add(SessionJournal &journal, const QString &kind, const QString &body = QStringLiteral("{}"), double time = 1)
{
    journal.append(
        time, kind, QStringLiteral("Title"), body, std::nullopt, std::nullopt, std::nullopt, std::nullopt, newUuid());
}

// A fixed clock and a disk sync that does nothing.
SessionJournal::Environment quiet()
{
    return SessionJournal::Environment {std::make_shared<ManualClock>(), [](int) { return true; }};
}

// Blocks the test until the journal's asynchronous counters query completes.
SessionJournal::Counters counters(SessionJournal &journal)
{
    return QCoro::waitFor(journal.counters());
}

// Keeps only the permission bits. info starts zeroed, so a path that cannot be stat'ed reads as
// mode 0.
mode_t modeOf(const QString &path)
{
    struct stat info {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// One encoded JSON object plus a newline, the form each entry of events.jsonl takes.
QByteArray line(const QJsonObject &object)
{
    return encodeJson(object).value() + '\n';
}

// An event with title "t" and no request or group, for writing journal files by hand.
QJsonObject eventJson(qint64 sequence, const QString &kind, const QString &body, double time)
{
    ReviewEvent event = ReviewEvent(sequence, time, kind, QStringLiteral("t"), body, std::nullopt, std::nullopt);
    return event.toJson();
}

// A final transcript (the true flag) encoded as JSON text, usable as a transcript event's body.
QByteArray transcriptBody(const QString &id, const QString &text, double time)
{
    return encodeJson(Transcript {id, Speaker::interviewer, text, true, time}.toJson()).value();
}

TEST(SessionJournal, WritesMaskedNumberedEventsOnItsOwnThreadWithPrivateModes)
{
    auto probe = std::make_shared<SyncProbe>();
    auto clock = std::make_shared<ManualClock>();
    const CloudInterview start = record();
    // With no base folder given, the journal lives under the data home, per owner and per
    // interview id, as asserted next.
    SessionJournal journal(owner, start, std::nullopt, environment(probe, clock));
    EXPECT_EQ(journal.directory(),
        TemporaryHome::dataHome() + QStringLiteral("/brivane/accounts/") + uuidLower(owner)
            + QStringLiteral("/session-evidence/") + uuidLower(start.id));

    const QUuid eventId = newUuid();
    const QUuid request = newUuid();
    // Advancing the clock 250.5 ms before the first append makes that event's observed_ms read
    // back as 250.5, so observed time comes from the clock and not from the event time.
    clock->advance(std::chrono::microseconds(250'500));
    // The event time 700000 loads back as 604800. The Bearer token in the body must come back
    // masked.
    journal.append(700000, QStringLiteral("request"), QStringLiteral("generate · /api/conversation/quick · started"),
        QStringLiteral("Authorization: Bearer abc+/=def"), uuidUpper(request), QStringLiteral("G"), 12.5, 200, eventId);
    add(journal, QStringLiteral("decision"));
    // Refused for size: it counts as dropped and takes no sequence number, so the four written
    // events are numbered 0 to 3.
    add(journal, QStringLiteral("screen"), QString(SessionJournal::maxBodyBytes + 1, u'x')); // refused: no number used
    add(journal, QStringLiteral("decision"));
    add(journal, QStringLiteral("decision"));
    const auto after = counters(journal);
    // Counters compare as sequence, bytes and dropped: 4 events written, a byte count equal to the
    // file size, and 1 dropped.
    EXPECT_EQ(after, (SessionJournal::Counters {4, QFileInfo(journal.directory() + "/events.jsonl").size(), 1}));

    auto loaded = SessionJournal::load(journal.directory());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message.toStdString();
    ASSERT_EQ(loaded->events.size(), 4);
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_EQ(loaded->events.at(i).sequence, i);
    const ReviewEvent &first = loaded->events.first();
    EXPECT_EQ(first.id, uuidUpper(eventId));
    EXPECT_EQ(first.time, 604800);
    EXPECT_FALSE(first.body.contains(QStringLiteral("abc")));
    EXPECT_TRUE(first.body.contains(QStringLiteral("[REDACTED]")));
    EXPECT_EQ(first.observed_ms, 250.5);
    EXPECT_EQ(first.duration_ms, 12.5);
    EXPECT_EQ(first.status_code, 200);
    EXPECT_EQ(first.requestID, uuidUpper(request));
    EXPECT_EQ(first.groupID, QStringLiteral("G"));
    EXPECT_FALSE(loaded->events.at(1).status_code.has_value());

    // The root and the session folder are 0700 and both journal files are 0600.
    EXPECT_EQ(modeOf(SessionJournal::root(owner)), 0700u);
    EXPECT_EQ(modeOf(journal.directory()), 0700u);
    for (const char *name : {"session.json", "events.jsonl"})
        EXPECT_EQ(modeOf(journal.directory() + u'/' + QLatin1StringView(name)), 0600u) << name;
    EXPECT_FALSE(probe->onCallerThread);
}

TEST(SessionJournal, SynchronisesRequestsPromptsAndEveryTwentiethEvent)
{
    auto probe = std::make_shared<SyncProbe>();
    // The seventh line is the prompt. Failing only that sync shows that a failed sync counts as
    // dropped while its line stays in the file.
    probe->answer = [](qsizetype lines) { return lines != 7; }; // the prompt's sync fails
    SessionJournal journal(owner, record(), std::nullopt, environment(probe));
    // Forty-five events: a request at 5, a prompt at 7, the rest decisions.
    for (int n = 1; n <= 45; ++n)
        add(journal,
            n == 5       ? QStringLiteral("request")
                : n == 7 ? QStringLiteral("prompt")
                         : QStringLiteral("decision"));
    const auto after = counters(journal);
    EXPECT_EQ(after.sequence, 45);
    EXPECT_EQ(after.dropped, 1); // the failed sync counts, the line stays
    EXPECT_EQ(probe->linesAtSync, (QList<qsizetype> {5, 7, 20, 40}));

    // flush() forces a final sync, which sees all 45 lines.
    QCoro::waitFor(journal.flush());
    EXPECT_EQ(probe->linesAtSync.last(), 45);
    EXPECT_FALSE(probe->onCallerThread);
}

TEST(SessionJournal, KeepsAtMostFiftyThousandEvents)
{
    SessionJournal journal(owner, record(), std::nullopt, quiet());
    // 50,001 appends: the last exceeds the cap and is dropped, so numbering ends at 49,999 and the
    // file holds 50,000 lines.
    for (int n = 0; n < 50'001; ++n)
        add(journal, QStringLiteral("decision"), QStringLiteral("b"));
    const auto after = counters(journal);
    EXPECT_EQ(after.sequence, 50'000);
    EXPECT_EQ(after.dropped, 1);
    const QByteArray data = readAll(journal.directory() + "/events.jsonl");
    EXPECT_EQ(data.count('\n'), 50'000);
    // Searches back from just before the final newline to find where the last line starts.
    const qsizetype lastStart = data.lastIndexOf('\n', data.size() - 2) + 1;
    EXPECT_EQ(ReviewEvent::fromJson(parseJson(data.mid(lastStart)).value())->sequence, 49'999);
}

TEST(SessionJournal, BodyLimitCountsUtf8BytesAndUnencodableEventsAreDropped)
{
    SessionJournal journal(owner, record(), std::nullopt, quiet());
    // The body limit counts UTF-8 bytes. 2,000,000 ASCII characters and 1,000,000 two-byte é
    // characters are both 2,000,000 bytes and both accepted.
    add(journal, QStringLiteral("screen"), QString(2'000'000, u'a'));
    add(journal, QStringLiteral("screen"), QString(1'000'000, QChar(0x00E9))); // two bytes each
    // One byte more in each form is refused.
    add(journal, QStringLiteral("screen"), QString(2'000'001, u'a'));
    add(journal, QStringLiteral("screen"), QString(1'000'000, QChar(0x00E9)) + u'a');
    // A NaN duration has no JSON form, so this event cannot be encoded and is dropped.
    journal.append(1, QStringLiteral("response"), QStringLiteral("t"), QStringLiteral("{}"), std::nullopt, std::nullopt,
        std::numeric_limits<double>::quiet_NaN(), std::nullopt, newUuid());
    add(journal, QStringLiteral("screen"));
    const auto after = counters(journal);
    // Three events accepted (the two bodies at the limit and the last screen), three dropped.
    EXPECT_EQ(after, (SessionJournal::Counters {3, QFileInfo(journal.directory() + "/events.jsonl").size(), 3}));
}

TEST(SessionJournal, StopsExactlyAtThirtyMillionBytes)
{
    auto probe = std::make_shared<SyncProbe>();
    SessionJournal journal(owner, record(), std::nullopt, environment(probe));
    // With a fixed clock every line's length is known in advance.
    const auto lineLength = [](qint64 sequence, qsizetype bodyBytes) {
        ReviewEvent event = ReviewEvent(sequence, 1, QStringLiteral("screen"), QStringLiteral("Title"),
            QString(bodyBytes, u'a'), std::nullopt, std::nullopt);
        event.observed_ms = 0;
        return encodeJson(event.toJson()).value().size() + 1;
    };
    // Fourteen bodies of 2,000,000 bytes fill the file well short of maxFileBytes.
    for (int n = 0; n < 14; ++n)
        add(journal, QStringLiteral("screen"), QString(2'000'000, u'a'));
    const qint64 bytes = counters(journal).bytes;
    qint64 expected = 0;
    for (int n = 0; n < 14; ++n)
        expected += lineLength(n, 2'000'000);
    ASSERT_EQ(bytes, expected);
    // The room left, minus the length of a line with an empty body, gives the body that fills the
    // file exactly. This holds because each plain 'a' adds one byte, as the next assert confirms.
    const qint64 left = SessionJournal::maxFileBytes - bytes;
    const qsizetype exactBody = left - lineLength(14, 0);
    ASSERT_EQ(lineLength(14, exactBody), left);

    // One byte over the remaining room: only dropped rises, and the sequence and bytes stay put.
    add(journal, QStringLiteral("screen"), QString(exactBody + 1, u'a')); // one byte too long: refused
    EXPECT_EQ(counters(journal), (SessionJournal::Counters {14, bytes, 1}));
    add(journal, QStringLiteral("screen"), QString(exactBody, u'a'));
    EXPECT_EQ(counters(journal), (SessionJournal::Counters {15, SessionJournal::maxFileBytes, 1}));
    // Once full, even an empty-body event does not fit: dropped reaches 2 and the file stays at
    // exactly maxFileBytes.
    add(journal, QStringLiteral("decision"), QString());
    EXPECT_EQ(counters(journal), (SessionJournal::Counters {15, SessionJournal::maxFileBytes, 2}));
    EXPECT_EQ(QFileInfo(journal.directory() + "/events.jsonl").size(), SessionJournal::maxFileBytes);
}

TEST(SessionJournal, FinishRecordsTheCompletedSessionAndClosesTheJournal)
{
    auto probe = std::make_shared<SyncProbe>();
    CloudInterview start = record();
    SessionJournal journal(owner, start, std::nullopt, environment(probe));
    add(journal, QStringLiteral("decision"));
    // The oversized body is dropped before finish, leaving 1 event and 1 dropped.
    add(journal, QStringLiteral("decision"), QString(2'000'001, u'a'));
    CloudInterview done = start;
    done.last_event_seconds = 42;
    done.content.screenText = QStringLiteral("screen");
    QCoro::waitFor(journal.finish(done));

    const QByteArray events = readAll(journal.directory() + "/events.jsonl");
    // After finish, an append neither writes nor counts: the counters and the file bytes are
    // unchanged.
    add(journal, QStringLiteral("decision"));
    EXPECT_EQ(counters(journal), (SessionJournal::Counters {1, events.size(), 1}));
    EXPECT_EQ(readAll(journal.directory() + "/events.jsonl"), events);
    // The marker written by finish holds the dropped count and interrupted 0.
    EXPECT_EQ(parseJsonObject(readAll(journal.directory() + "/finished.json")).value(),
        (QJsonObject {{"dropped", 1}, {"interrupted", 0}}));
    EXPECT_EQ(modeOf(journal.directory() + "/finished.json"), 0600u);

    auto loaded = SessionJournal::load(journal.directory());
    ASSERT_TRUE(loaded.has_value());
    // A finished journal loads the record passed to finish, not one rebuilt from its events.
    EXPECT_EQ(loaded->record, done);
    EXPECT_EQ(loaded->manifest, ReviewManifest::make(start.id, 1, 1, 1, false));
}

TEST(SessionJournal, AJournalWithoutItsFolderDropsEverything)
{
    // A plain file sits where the journal's base folder should be, so the journal cannot create
    // its directory.
    const QString blocker = TemporaryHome::home() + QStringLiteral("/not-a-folder");
    writeFile(blocker, "x");
    auto probe = std::make_shared<SyncProbe>();
    SessionJournal journal(owner, record(), blocker, environment(probe));
    for (int n = 0; n < 3; ++n)
        add(journal, QStringLiteral("decision"));
    // Three appends leave dropped at 4, one more than the events appended.
    EXPECT_EQ(counters(journal).dropped, 4);
    QCoro::waitFor(journal.finish(record()));
    // Nothing loadable is left behind.
    EXPECT_FALSE(SessionJournal::load(journal.directory()).has_value());
}

TEST(SessionJournal, ReplacesAnEventsFileLeftFromBefore)
{
    const CloudInterview start = record();
    const QString folder = SessionJournal::root(owner) + u'/' + uuidLower(start.id);
    ASSERT_TRUE(ensurePrivateDirectory(folder).has_value());
    // A leftover events file with an old line and loose 0644 mode under the same interview id.
    writeFile(folder + "/events.jsonl", line(eventJson(0, "decision", "old", 1)));
    ::chmod(QFile::encodeName(folder + "/events.jsonl").constData(), 0644);
    auto probe = std::make_shared<SyncProbe>();
    SessionJournal journal(owner, start, std::nullopt, environment(probe));
    add(journal, QStringLiteral("decision"), QStringLiteral("new"));
    QCoro::waitFor(journal.flush());
    // The new journal replaced it: only the new event loads, and the mode is back to 0600.
    auto loaded = SessionJournal::load(folder).value();
    ASSERT_EQ(loaded.events.size(), 1);
    EXPECT_EQ(loaded.events.first().body, QStringLiteral("new"));
    EXPECT_EQ(modeOf(folder + "/events.jsonl"), 0600u);
}

TEST(SessionJournalLoad, FinishedJournalKeepsItsRecordAndCountsUnreadableLines)
{
    const CloudInterview stored = record();
    const QString folder = TemporaryHome::home() + QStringLiteral("/j");
    ASSERT_TRUE(SessionJournal::write(stored.toJson(), folder + "/session.json").has_value());
    // Lines in order: a valid transcript, a broken line, an empty line, a valid decision, and an
    // object that is not an event.
    writeFile(folder + "/events.jsonl",
        line(eventJson(0, "transcript", transcriptBody("A", "hi", 1), 1)) + "{broken\n\n"
            + line(eventJson(1, "decision", "x", 2)) + "{\"id\":\"x\"}\n");
    writeFile(folder + "/finished.json", R"({"dropped":3,"interrupted":0})");
    auto loaded = SessionJournal::load(folder);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->record, stored); // not rebuilt from its transcript event
    EXPECT_EQ(loaded->events.size(), 2);
    // Two events load. Dropped is 5: the file's 3 plus the two unreadable lines, since the empty
    // line is not counted.
    EXPECT_EQ(loaded->manifest, ReviewManifest::make(stored.id, 1, 2, 5, false));
    EXPECT_EQ(loaded->directory, folder);

    writeFile(folder + "/finished.json", R"({"interrupted":0})");
    // Without a dropped field the file adds nothing, leaving only the 2 unreadable lines.
    EXPECT_EQ(SessionJournal::load(folder)->manifest.dropped, 2);
}

TEST(SessionJournalLoad, InterruptedJournalIsRebuiltFromItsEventsAndSurvivesACutLine)
{
    CloudInterview stored = record();
    const PromptEntry earlier = PromptEntry::make("Earlier", "k", "b", {}, {}, std::nullopt, std::nullopt, 1);
    stored.content.prompts = {earlier};
    const PromptEntry shown = PromptEntry::make("Shown", "k", "b", {}, {}, std::nullopt, std::nullopt, 9);
    const QString folder = TemporaryHome::home() + QStringLiteral("/j");
    ASSERT_TRUE(SessionJournal::write(stored.toJson(), folder + "/session.json").has_value());
    // Transcript A said "first", then B, then a body that is not JSON, a prompt, A again with
    // "final", an event of kind "Transcript", and a decision.
    const QByteArray whole = line(eventJson(0, "transcript", transcriptBody("A", "first", 5), 5))
        + line(eventJson(1, "transcript", transcriptBody("B", "other", 3), 6))
        + line(eventJson(2, "transcript", "not json", 6.5))
        + line(eventJson(3, "prompt", encodeJson(shown.toJson()).value(), 7))
        + line(eventJson(4, "transcript", transcriptBody("A", "final", 8), 8))
        + line(eventJson(5, "Transcript", transcriptBody("C", "kind differs", 1), 8.5))
        + line(eventJson(6, "decision", "{}", 9.5));
    // A kill in the middle of the last line leaves part of it behind.
    writeFile(folder + "/events.jsonl", whole.left(whole.size() - 20));
    writeFile(folder + "/finished.json", "{\"dropped\":\"3\"}"); // does not decode: interrupted

    auto loaded = SessionJournal::load(folder);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message.toStdString();
    // The cut tears the decision line, so six events load.
    EXPECT_EQ(loaded->events.size(), 6);
    const auto &conversation = loaded->record.content.conversation;
    // Only two entries: A's later "final" replaces "first" and B comes first. The non-JSON body
    // and the capitalised kind add nothing.
    ASSERT_EQ(conversation.size(), 2);
    EXPECT_EQ(conversation.at(0).id, QStringLiteral("B"));
    EXPECT_EQ(conversation.at(1).text, QStringLiteral("final"));
    // Prompts already in the stored record stay, and the prompt from the events is added after
    // them.
    EXPECT_EQ(loaded->record.content.prompts, (QList<PromptEntry> {earlier, shown}));
    // The time of the last complete event, the "Transcript" one at 8.5, since the decision line
    // was torn.
    EXPECT_EQ(loaded->record.last_event_seconds, 8.5);
    EXPECT_FALSE(loaded->record.content.diagnosticOnly.has_value());
    // Six events, one dropped for the torn line, and interrupted.
    EXPECT_EQ(loaded->manifest, ReviewManifest::make(stored.id, 1, 6, 1, true));
}

// finish() writes the completed record, then "finished.json": a cut between the two
// leaves a complete record, which must neither gain a second copy of what it holds nor
// count as interrupted. Any rebuild skips cards whose id the record already holds.
TEST(SessionJournalLoad, AFinishCutBeforeItsMarkerKeepsTheCompletedRecord)
{
    const CloudInterview start = record();
    SessionJournal journal(owner, start, std::nullopt, quiet());
    const Transcript said {QStringLiteral("A"), Speaker::interviewer, QStringLiteral("hello"), true, 5};
    const PromptEntry card = PromptEntry::make("Shown", "k", "b", {}, {}, std::nullopt, std::nullopt, 9);
    add(journal, QStringLiteral("transcript"), QString::fromUtf8(encodeJson(said.toJson()).value()), 5);
    add(journal, QStringLiteral("prompt"), QString::fromUtf8(encodeJson(card.toJson()).value()), 9);
    CloudInterview done = start;
    done.content.conversation = {said};
    done.content.prompts = {card};
    done.analysis = SessionAnalysis {};
    done.last_event_seconds = 12;
    QCoro::waitFor(journal.finish(done));
    // Removing the marker leaves the state of a finish cut after the record was written.
    ASSERT_TRUE(QFile::remove(journal.directory() + "/finished.json"));

    auto loaded = SessionJournal::load(journal.directory());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message.toStdString();
    EXPECT_EQ(loaded->record, done);
    // Not interrupted and nothing dropped, although the marker is gone.
    EXPECT_EQ(loaded->manifest, ReviewManifest::make(start.id, 1, 2, 0, false));

    // A record from the start of the session is still rebuilt, without doubling a card.
    CloudInterview early = start;
    early.content.prompts = {card};
    // Replaces the record with an early one that already holds the card, and adds two identical
    // "Later" prompt events.
    ASSERT_TRUE(SessionJournal::write(early.toJson(), journal.directory() + "/session.json").has_value());
    const PromptEntry later = PromptEntry::make("Later", "k", "b", {}, {}, std::nullopt, std::nullopt, 11);
    const QString laterBody = QString::fromUtf8(encodeJson(later.toJson()).value());
    writeFile(journal.directory() + "/events.jsonl",
        readAll(journal.directory() + "/events.jsonl") + line(eventJson(2, "prompt", laterBody, 11))
            + line(eventJson(3, "prompt", laterBody, 11)));
    loaded = SessionJournal::load(journal.directory());
    ASSERT_TRUE(loaded.has_value());
    // The card is not doubled, and the two identical Later events yield a single card.
    EXPECT_EQ(loaded->record.content.prompts, (QList<PromptEntry> {card, later}));
    EXPECT_EQ(loaded->record.content.conversation, QList<Transcript> {said});
    EXPECT_TRUE(loaded->manifest.interrupted);
}

// Counts read from "finished.json" are bounded: the sum saturates, a negative count is none.
TEST(SessionJournalLoad, DroppedCountsFromTheFileAreBounded)
{
    const CloudInterview stored = record();
    const QString folder = TemporaryHome::home() + QStringLiteral("/j");
    ASSERT_TRUE(SessionJournal::write(stored.toJson(), folder + "/session.json").has_value());
    writeFile(folder + "/events.jsonl", "{broken\n" + line(eventJson(0, "decision", "x", 1)));
    struct Case {
        const char *finished;
        qint64 dropped;
    };
    // Each case adds the one broken line to the file's count: max plus one saturates at max, max
    // minus one plus one reaches max, -5 counts as none leaving 1, and 2 gives 3.
    for (const Case &c : {Case {R"({"dropped":9223372036854775807})", std::numeric_limits<qint64>::max()},
             Case {R"({"dropped":9223372036854775806})", std::numeric_limits<qint64>::max()},
             Case {R"({"dropped":-5})", 1}, Case {R"({"dropped":2})", 3}}) {
        writeFile(folder + "/finished.json", c.finished);
        auto loaded = SessionJournal::load(folder);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->manifest.dropped, c.dropped) << c.finished;
    }
}

// The journal masks bodies without breaking their JSON: a card holding a key-like text
// comes back from an interrupted journal, and a masked request still renders in the trace.
TEST(SessionJournal, MaskedBodiesStayReadableJson)
{
    const CloudInterview start = record();
    SessionJournal journal(owner, start, std::nullopt, quiet());
    // A card whose body holds a key-like assignment, masked on the way into the journal.
    const PromptEntry card = PromptEntry::make("Client", "code",
        QStringLiteral(R"(client = OpenAI(api_key="test-key"))"), {}, {}, std::nullopt, std::nullopt, 3);
    add(journal, QStringLiteral("prompt"), QString::fromUtf8(encodeJson(card.toJson()).value()), 3);
    const QUuid request = newUuid();
    // A request whose JSON body contains a password phrase.
    journal.append(4, QStringLiteral("request"), QStringLiteral("generate ·  · started"),
        QStringLiteral(R"({"input":"my password: hunter2","instructions":"Be brief."})"), uuidUpper(request),
        std::nullopt, std::nullopt, std::nullopt, newUuid());

    auto store = QCoro::waitFor(journal.debugSnapshot(QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(store.has_value());
    ASSERT_EQ(store->entries().size(), 1);
    // The snapshot holds the request, and its rendered text shows the password masked while the
    // rest of the JSON still parses into its fields.
    EXPECT_EQ(DebugPromptText::render(store->entries().first().request.value()),
        QStringLiteral("INSTRUCTIONS\nBe brief.\n\nINPUT\nmy password: [REDACTED]"));

    auto loaded = SessionJournal::load(journal.directory());
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->record.content.prompts.size(), 1);
    PromptEntry masked = card;
    // The loaded card differs from the original only by the masked key.
    masked.body = QStringLiteral(R"(client = OpenAI(api_key="[REDACTED]"))");
    EXPECT_EQ(loaded->record.content.prompts.first(), masked);
}

// Each line holds the masked body written exactly as the JSON writer writes the whole
// event: quotes, backslashes, control characters, lone surrogates, characters beyond the
// first plane and long bodies alike.
TEST(SessionJournal, LinesAreTheEventsAsTheJsonWriterWritesThem)
{
    const CloudInterview start = record();
    SessionJournal journal(owner, start, std::nullopt, quiet());
    // A lone low surrogate, which has no valid UTF-8 form of its own.
    const QString lone(QChar(char16_t(0xDC00)));
    const QStringList bodies {QString(), QStringLiteral("plain"),
        QStringLiteral("\"q\" \\ \b\f\n\r\t \x01\x1f \x7f / \u2028 \u00e9 \U0001F600 end") + lone,
        QStringLiteral(R"({"input":"a \"b\" \\ c\n","password":"p","n":1.50})"),
        QStringLiteral("{\"input\":\"") + QStringLiteral("line \\\"quoted\\\" \u4e2d\\n").repeated(20000)
            + QStringLiteral("\"}")};
    QByteArray expected;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        const QUuid id = newUuid();
        const QString request = uuidUpper(newUuid());
        journal.append(2.5, QStringLiteral("request"), QStringLiteral("Generate · \"x\""), bodies[i], request,
            QStringLiteral("G"), 12.25, 200, id);
        // The expected line is the same event with its body passed through redact, the fixed
        // clock's observed_ms of 0, and the same id, duration and status.
        ReviewEvent event(i, 2.5, QStringLiteral("request"), QStringLiteral("Generate · \"x\""),
            DiagnosticPrivacy::redact(bodies[i]), request, QStringLiteral("G"));
        event.id = uuidUpper(id);
        event.observed_ms = 0;
        event.duration_ms = 12.25;
        event.status_code = 200;
        expected += encodeJson(event.toJson()).value() + '\n';
    }
    ASSERT_EQ(counters(journal).sequence, bodies.size());
    const QByteArray written = readAll(journal.directory() + QStringLiteral("/events.jsonl"));
    EXPECT_EQ(written.count('\n'), bodies.size());
    // The file must match the expected lines byte for byte.
    EXPECT_TRUE(written == expected);
}

// Creating a journal file makes its folder durable too: the folder is forced to disk once
// "events.jsonl" is in it.
TEST(SessionJournal, SynchronisesItsFolderAfterCreatingTheEventsFile)
{
    // Clears the record of earlier folder syncs so only this journal's setup is seen.
    brivane::test::SyncedFolders::clear();
    SessionJournal journal(owner, record(), std::nullopt, quiet());
    (void)counters(journal);
    bool synced = false;
    for (const auto &folder : brivane::test::SyncedFolders::all()) {
        if (folder.path == journal.directory() && folder.entries.contains(QStringLiteral("events.jsonl")))
            synced = true;
    }
    EXPECT_TRUE(synced);
}

TEST(SessionJournalLoad, DiagnosticOnlyWhenOnlyLifecycleEventsRemain)
{
    const QString folder = TemporaryHome::home() + QStringLiteral("/j");
    const CloudInterview stored = record();
    ASSERT_TRUE(SessionJournal::write(stored.toJson(), folder + "/session.json").has_value());
    // With only a lifecycle event, the rebuilt record is marked diagnostic-only and takes that
    // event's time.
    writeFile(folder + "/events.jsonl", line(eventJson(0, "lifecycle", "{}", 2)));
    auto loaded = SessionJournal::load(folder).value();
    EXPECT_EQ(loaded.record.content.diagnosticOnly, true);
    EXPECT_EQ(loaded.record.last_event_seconds, 2);

    // A file with no readable event leaves diagnosticOnly unset, the last event time at 0, and one
    // dropped line in an interrupted manifest.
    writeFile(folder + "/events.jsonl", "garbage\n");
    loaded = SessionJournal::load(folder).value();
    EXPECT_FALSE(loaded.record.content.diagnosticOnly.has_value());
    EXPECT_EQ(loaded.record.last_event_seconds, 0);
    EXPECT_EQ(loaded.manifest, ReviewManifest::make(stored.id, 0, 0, 1, true));

    // A journal without its events file does not load.
    QFile::remove(folder + "/events.jsonl");
    EXPECT_FALSE(SessionJournal::load(folder).has_value());
    writeFile(folder + "/events.jsonl", "");
    // An empty events file with a session.json whose id is not a UUID string also fails to load.
    writeFile(folder + "/session.json", "{\"id\":1}");
    EXPECT_FALSE(SessionJournal::load(folder).has_value());
}

TEST(SessionJournalPending, ListsOnlyJournalsThatWaitForUpload)
{
    const auto make = [](const QString &name, const CloudInterview &stored) {
        const QString folder = SessionJournal::root(owner) + u'/' + name;
        ASSERT_TRUE(SessionJournal::write(stored.toJson(), folder + "/session.json").has_value());
        writeFile(folder + "/events.jsonl", line(eventJson(0, "decision", "{}", 1)));
    };
    // odd is stored under a folder name that is not a UUID and is still expected in the list.
    const CloudInterview waiting = record(), active = record(), uploaded = record(), processed = record(),
                         odd = record();
    for (const CloudInterview &r : {waiting, active, uploaded, processed})
        make(uuidLower(r.id), r);
    make(QStringLiteral(".not-a-uuid"), odd);
    make(uuidLower(newUuid()), waiting);
    QFile::remove(SessionJournal::root(owner) + u'/'
        + QDir(SessionJournal::root(owner)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).constLast() + "/session.json");
    // The upload marker is the JSON value true, as the next line reads back.
    ASSERT_TRUE(SessionJournal::write(true, SessionJournal::root(owner) + u'/' + uuidLower(uploaded.id) + "/uploaded")
                    .has_value());
    EXPECT_EQ(readAll(SessionJournal::root(owner) + u'/' + uuidLower(uploaded.id) + "/uploaded"), "true");

    // The active session, the processed ids and the journal marked uploaded are left out, leaving
    // waiting and odd.
    const QList<SessionJournal::Pending> found = SessionJournal::pending(owner, active.id, {processed.id});
    QSet<QUuid> ids;
    for (const auto &journal : found)
        ids.insert(journal.record.id);
    EXPECT_EQ(ids, (QSet<QUuid> {waiting.id, odd.id}));
    // An owner with no journals lists nothing.
    EXPECT_TRUE(SessionJournal::pending(newUuid(), std::nullopt, {}).isEmpty());
}

TEST(SessionJournalPending, RemovesJournalsOlderThanThirtyDaysWithoutLeavingTheRoot)
{
    const QString root = SessionJournal::root(owner);
    const CloudInterview old = record();
    ASSERT_TRUE(SessionJournal::write(old.toJson(), root + u'/' + uuidLower(old.id) + "/session.json").has_value());
    writeFile(root + u'/' + uuidLower(old.id) + "/events.jsonl", "");
    const QString outside = TemporaryHome::home() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    writeFile(outside + "/keep", "x");
    // A symbolic link inside the root pointing at a folder outside it.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link")));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // After 29 days the journal is still listed. After 31 it is removed along with the link, while
    // the linked folder's file survives.
    EXPECT_EQ(SessionJournal::pending(owner, std::nullopt, {}, now.addDays(29)).size(), 1);
    EXPECT_TRUE(SessionJournal::pending(owner, std::nullopt, {}, now.addDays(31)).isEmpty());
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFile::exists(outside + "/keep"));
}

TEST(SessionJournal, DeleteRemovesOneJournal)
{
    const CloudInterview a = record(), b = record();
    for (const CloudInterview &r : {a, b})
        ASSERT_TRUE(
            SessionJournal::write(r.toJson(), SessionJournal::root(owner) + u'/' + uuidLower(r.id) + "/session.json")
                .has_value());
    // Only the named journal's folder goes, and b stays.
    SessionJournal::deleteJournal(owner, a.id);
    SessionJournal::deleteJournal(owner, newUuid()); // missing: ignored
    EXPECT_FALSE(QFileInfo::exists(SessionJournal::root(owner) + u'/' + uuidLower(a.id)));
    EXPECT_TRUE(QFileInfo::exists(SessionJournal::root(owner) + u'/' + uuidLower(b.id)));
}

// The uploaded marker goes only into a journal folder that exists: a folder deleted
// meanwhile (the conversation was deleted) is not brought back, and a link is not followed.
TEST(SessionJournal, MarkUploadedWritesIntoAnExistingFolderOnly)
{
    // A new owner, so this root holds only the entries made here.
    const QString root = SessionJournal::root(newUuid()); // this test's own journals
    const QString present = root + u'/' + uuidLower(newUuid());
    ASSERT_TRUE(SessionJournal::write(record().toJson(), present + "/session.json").has_value());
    ASSERT_TRUE(SessionJournal::markUploaded(present).has_value());
    EXPECT_EQ(readAll(present + "/uploaded"), "true");
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(present + "/uploaded").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The folder holds exactly its record and the marker, with no leftover temporary file.
    EXPECT_EQ(QDir(present).entryList(QDir::Files | QDir::Hidden), (QStringList {"session.json", "uploaded"}));

    const QString elsewhere = TemporaryHome::home() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString linked = root + u'/' + uuidLower(newUuid());
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    const QString plainFile = root + u'/' + uuidLower(newUuid());
    writeFile(plainFile, "x");
    const QString missing = root + u'/' + uuidLower(newUuid());
    // A missing folder, a linked folder and a plain file are all refused. None gains a marker, the
    // missing one is not created and the link target stays empty.
    for (const QString &folder : {missing, linked, plainFile}) {
        EXPECT_FALSE(SessionJournal::markUploaded(folder).has_value()) << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + "/uploaded")) << folder.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // The root still holds just the three entries made here.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
}

TEST(SessionJournal, ChunksByCountAndBytes)
{
    const auto events = [](int count, qsizetype bodyBytes) {
        QList<ReviewEvent> out;
        for (int n = 0; n < count; ++n)
            out.append(ReviewEvent(n, 1, "screen", "t", QString(bodyBytes, u'a'), std::nullopt, std::nullopt));
        return out;
    };
    const auto sizes = [](const QList<QList<ReviewEvent>> &chunks) {
        QList<qsizetype> out;
        for (const auto &chunk : chunks)
            out.append(chunk.size());
        return out;
    };
    // 4,001 tiny events split at the count limit into 4,000 and 1.
    EXPECT_EQ(sizes(SessionJournal::chunked(events(4'001, 1))), (QList<qsizetype> {4'000, 1}));
    // Two 1,500,000-byte events together pass the byte limit, so each gets its own chunk.
    EXPECT_EQ(sizes(SessionJournal::chunked(events(2, 1'500'000))), (QList<qsizetype> {1, 1}));
    // A single event larger than the limit still forms one chunk.
    EXPECT_EQ(sizes(SessionJournal::chunked(events(1, 3'000'000))), (QList<qsizetype> {1}));
    EXPECT_TRUE(SessionJournal::chunked({}).isEmpty());

    // Two events that fill 2,500,000 bytes exactly share a chunk; one byte more splits them.
    const qsizetype overhead = encodeJson(events(1, 0).first().toJson()).value().size();
    const qsizetype half = 1'250'000 - overhead;
    QList<ReviewEvent> exact = events(2, half);
    EXPECT_EQ(sizes(SessionJournal::chunked(exact)), (QList<qsizetype> {2}));
    // One more byte in the second body splits the pair.
    exact[1].body.append(u'a');
    EXPECT_EQ(sizes(SessionJournal::chunked(exact)), (QList<qsizetype> {1, 1}));
}

TEST(SessionJournal, DebugSnapshotReplaysEveryReadableLine)
{
    SessionJournal journal(owner, record(), std::nullopt, quiet());
    const QUuid first = newUuid(), second = newUuid(), group = newUuid();
    const QString title = QStringLiteral("generate · /api/conversation/quick · started");
    journal.append(1, QStringLiteral("request"), title, QStringLiteral("{}"), uuidUpper(first), uuidUpper(group),
        std::nullopt, std::nullopt, newUuid());
    journal.append(2, QStringLiteral("response"), title, QStringLiteral("{}"), uuidUpper(first), uuidUpper(group), 900,
        200, newUuid());
    QCoro::waitFor(journal.flush());
    {
        // Damage in the middle of the file, as a torn write would leave it.
        QFile events(journal.directory() + "/events.jsonl");
        ASSERT_TRUE(events.open(QIODevice::Append));
        // A partial line ending in a newline, so later appends start on a fresh line after it.
        events.write("{\"id\":\"broken\n");
    }
    journal.append(3, QStringLiteral("decision"), QStringLiteral("Prompt pipeline · Started"), QStringLiteral("x"),
        std::nullopt, uuidUpper(group), std::nullopt, std::nullopt, newUuid());
    journal.append(4, QStringLiteral("request"), title, QStringLiteral("{}"), uuidUpper(second), uuidUpper(group),
        std::nullopt, std::nullopt, newUuid());

    auto store = QCoro::waitFor(journal.debugSnapshot(QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(store.has_value()) << store.error().message.toStdString();
    // The four readable lines around the damage yield three entries, so the broken line is skipped
    // rather than ending the replay.
    EXPECT_EQ(store->entries().size(), 3);
    EXPECT_EQ(store->maxEntries(), 150);
    EXPECT_EQ(store->maxBytes(), 16'777'216);
    EXPECT_EQ(store->maxFieldBytes(), 2'097'152);

    QFile::remove(journal.directory() + "/events.jsonl");
    // Without the events file the snapshot fails.
    EXPECT_FALSE(QCoro::waitFor(journal.debugSnapshot(QDateTime::currentDateTimeUtc())).has_value());
}

} // namespace session_journal_test
