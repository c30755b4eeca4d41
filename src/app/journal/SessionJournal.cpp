/*
 * Keeps one live session's evidence journal on disk and reads journals back for upload. A
 * SessionJournal shares a State with the jobs it queues on its serial worker. The constructor
 * queues setUp. Each append queues a redacted, encoded line for the events file. flush, finish,
 * debugSnapshot and counters queue a job through submitWithResult and resume once it has run.
 * Failures on the worker only raise the dropped count. The static functions work on folders:
 * pending walks the owner's root, removes expired folders, skips uploaded or processed ones and
 * loads the rest, and load rebuilds an interrupted record from its events and builds the manifest
 * from chunked.
 */
#include "app/journal/SessionJournal.h"

#include "core/diagnostics/DiagnosticPrivacy.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/FileWriting.h"
#include "core/foundation/JsonEscape.h"
#include "core/foundation/PrivateFiles.h"
#include "core/foundation/SerialWorkQueue.h"
#include "core/foundation/TextUnits.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QHash>
#include <QPromise>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace brivane {

namespace {

// The names of the files inside one journal folder, followed by the event kinds that append syncs
// on or that load rebuilds the record from.
const QString sessionFile = QStringLiteral("session.json");
const QString eventsFile = QStringLiteral("events.jsonl");
const QString finishedFile = QStringLiteral("finished.json");
const QString uploadedFile = QStringLiteral("uploaded");
const QString kindTranscript = QStringLiteral("transcript");
const QString kindPrompt = QStringLiteral("prompt");
const QString kindRequest = QStringLiteral("request");

// Failing to open and failing to read give the same message, with the path and Qt's error text;
// data read only partly is never returned.
std::expected<QByteArray, JournalError> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(JournalError {QStringLiteral("Could not read %1: %2").arg(path, file.errorString())});
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(JournalError {QStringLiteral("Could not read %1: %2").arg(path, file.errorString())});
    return data;
}

// Decodes the lines of an events file; lines that do not decode are counted, never fatal.
QList<ReviewEvent> decodeLines(const QByteArray &data, qint64 *unreadable)
{
    QList<ReviewEvent> events;
    qsizetype start = 0;
    while (start < data.size()) {
        // A last line without a line feed still counts, running to the end of the data.
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArrayView line(data.constData() + start, end - start);
        // Example: for "a\nb" (size 3), the first line ends at 1 and start becomes 2; then indexOf
        // fails, end becomes 3, start becomes 4 and the loop stops.
        start = end + 1;
        // Blank lines, such as two line feeds in a row, are skipped and not counted as unreadable.
        if (line.isEmpty())
            continue;
        auto value = parseJson(line);
        // A parse failure and a decode failure are folded into one result, so both reach the same
        // count.
        auto event = value ? ReviewEvent::fromJson(*value) : JsonResult<ReviewEvent>(std::unexpected(value.error()));
        if (event)
            events.append(std::move(*event));
        else if (unreadable)
            ++*unreadable;
    }
    return events;
}

// "finished.json" as a map from text to integer; nothing when it is missing or does not decode.
std::optional<QHash<QString, qint64>> readFinished(const QString &path)
{
    auto data = readFile(path);
    if (!data)
        return std::nullopt;
    auto object = parseJsonObject(*data);
    if (!object)
        return std::nullopt;
    QHash<QString, qint64> values;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        // A single member that is not an integer rejects the whole file, so load treats the marker
        // as absent.
        auto number = json::toInteger(it.value());
        if (!number)
            return std::nullopt;
        values.insert(it.key(), *number);
    }
    return values;
}

// Removes one entry of a journal root without following a symbolic link out of it.
void removeEntry(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {
    };
    // lstat describes a symbolic link itself, so a link is unlinked as a file and its target is
    // left alone; a missing entry is ignored.
    if (::lstat(native.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native.constData());
}

// The creation date of an entry: its birth time, else its modification time.
std::optional<QDateTime> creationDate(const QString &path)
{
    struct statx info {
    };
    const QByteArray native = QFile::encodeName(path);
    // AT_SYMLINK_NOFOLLOW dates a link itself rather than what it points to.
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    const auto toDate = [](const struct statx_timestamp &t) {
        // Example: tv_sec 10 and tv_nsec 2,500,000 give 10,002 ms.
        return QDateTime::fromMSecsSinceEpoch(t.tv_sec * 1000 + t.tv_nsec / 1'000'000, Qt::UTC);
    };
    // Not every file system records a birth time, so stx_mask says which of the two requested
    // times were filled.
    if (info.stx_mask & STATX_BTIME)
        return toDate(info.stx_btime);
    if (info.stx_mask & STATX_MTIME)
        return toDate(info.stx_mtime);
    return std::nullopt;
}

// Runs `job` on the journal's worker after every earlier job; the future holds its result.
template <class Job, class Result = std::invoke_result_t<Job &>>
QFuture<Result> submitWithResult(SerialWorkQueue &queue, Job job)
{
    // The promise is shared so the queued job keeps it alive after this returns; it is started
    // before the job is submitted, so the job can never finish it first.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> done = promise->future();
    promise->start();
    queue.submit([promise, job = std::move(job)]() mutable {
        // A void job adds no result; finish alone completes the future the caller awaits.
        if constexpr (std::is_void_v<Result>)
            job();
        else
            promise->addResult(job());
        promise->finish();
    });
    return done;
}

// The event with `body` as written by encodeJson(event.toJson()), the body escaped straight
// into the line: a long body is not copied into a JSON value and out again.
JsonResult<QByteArray> encodeLine(ReviewEvent event, const QString &body)
{
    // With the body emptied, the encoding holds "body":"" and the real body can be spliced in
    // without building a JSON string value for it.
    event.body.clear();
    auto rest = encodeJson(event.toJson());
    if (!rest)
        return rest;
    // Members are written in key order, and "body" comes first.
    constexpr QByteArrayView head = R"({"body":")";
    // If the encoding does not begin with the body member, the body is put back and the ordinary
    // full encoding is used.
    if (!rest->startsWith(head)) {
        event.body = body;
        return encodeJson(event.toJson());
    }
    QByteArray line;
    // Room for the body plus an eighth more for the escapes it may need.
    line.reserve(rest->size() + body.size() + body.size() / 8);
    line += head;
    appendJsonEscaped(line, body);
    // What follows the head in the empty-body encoding begins with the closing quote of "", so
    // appending it closes the escaped body and keeps the other members.
    line += QByteArrayView(*rest).sliced(head.size());
    return line;
}

} // namespace

// Only the journal's worker reads or changes these members; the journal and each queued job hold
// it, so it outlives the journal until the last job runs.
struct SessionJournal::State {
    QString directory;
    std::function<bool(int)> syncToDisk;
    // -1 means there is no events file to write: it was never opened, failed beyond repair, or was
    // closed by finish.
    int fd = -1;
    // The next event's sequence number, which also equals the number of lines written.
    qint64 sequence = 0;
    qint64 bytes = 0;
    qint64 dropped = 0;
    // Set by finish; append then ignores events without counting them as dropped.
    bool closed = false;

    // Closes a file that finish never closed.
    ~State()
    {
        if (fd >= 0)
            ::close(fd);
    }

    [[nodiscard]] QString file(const QString &name) const { return directory + u'/' + name; }

    // Any failure here counts one drop and leaves fd at -1, so every later append is dropped too.
    void setUp(const CloudInterview &record)
    {
        if (!ensurePrivateDirectory(directory) || !write(record.toJson(), file(sessionFile))) {
            ++dropped;
            return;
        }
        const QByteArray path = QFile::encodeName(file(eventsFile));
        // O_TRUNC empties a file left from before, O_NOFOLLOW refuses a link in its place, and
        // O_APPEND writes each line at the end.
        const int opened
            = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (opened < 0) {
            ++dropped;
            return;
        }
        ::fchmod(opened, 0600); // an existing file keeps its old mode through O_TRUNC
        fd = opened;
        // The new file's name is durable only once its folder is on disk.
        if (!syncFolder(directory))
            ++dropped;
    }

    void append(ReviewEvent event, const QString &body, double observedMs, std::optional<double> durationMs,
        std::optional<qint64> statusCode)
    {
        if (closed)
            return;
        // A unit of UTF-16 takes at most three bytes of UTF-8: a body short enough is not counted.
        const bool tooLong = body.size() * 3 > maxBodyBytes && utf8Length(body) > maxBodyBytes;
        // Sequence numbers run from 0 to 49,999, which caps the file at 50,000 events.
        if (bytes >= maxFileBytes || sequence > highestSequence || tooLong || fd < 0) {
            ++dropped;
            return;
        }
        event.sequence = sequence;
        event.observed_ms = observedMs;
        event.duration_ms = durationMs;
        event.status_code = statusCode;
        // The body is redacted before encoding, so only the masked text reaches the disk.
        auto encoded = encodeLine(event, DiagnosticPrivacy::redact(body));
        if (!encoded) {
            ++dropped;
            return;
        }
        QByteArray line = std::move(*encoded);
        line.append('\n');
        // Checked on the finished line: a line that would pass 30,000,000 bytes is dropped whole,
        // while a later, shorter line may still fit.
        if (bytes + line.size() > maxFileBytes) {
            ++dropped;
            return;
        }
        if (!writeAll(fd, line)) {
            // Cut a partly written line off again, so the next line starts on its own.
            if (::ftruncate(fd, bytes) != 0) {
                ::close(fd);
                // If the cut fails, the file's end is unknown, so the file is closed and every
                // later event is dropped.
                fd = -1;
            }
            ++dropped;
            return;
        }
        bytes += line.size();
        ++sequence;
        // Request and prompt events are forced to disk at once, the rest when sequence reaches a
        // multiple of 20; a failed sync counts a drop although the line stays written.
        if ((event.kind == kindRequest || event.kind == kindPrompt || sequence % syncEveryEvents == 0)
            && !syncToDisk(fd))
            ++dropped;
    }

    // The steps run in order: sync and close the events file, replace the record, then write the
    // marker. Any failure stops the chain, leaving no finished.json, and load then treats the
    // journal as interrupted unless the record carries the analysis.
    void finish(const CloudInterview &record)
    {
        closed = true;
        if (fd >= 0) {
            if (!syncToDisk(fd))
                return;
            const int closing = fd;
            fd = -1;
            if (::close(closing) != 0)
                return;
        }
        if (!write(record.toJson(), file(sessionFile)))
            return;
        (void)write(
            QJsonObject {{QStringLiteral("dropped"), dropped}, {QStringLiteral("interrupted"), 0}}, file(finishedFile));
    }

    // Syncs first so the file read back holds every event written so far; undecodable lines are
    // skipped without being counted.
    std::expected<DebugTraceStore, JournalError> snapshot(const QDateTime &startedAt)
    {
        if (fd >= 0 && !syncToDisk(fd))
            return std::unexpected(JournalError {
                systemErrorText(QStringLiteral("Could not synchronise %1").arg(file(eventsFile)), errno)});
        auto data = readFile(file(eventsFile));
        if (!data)
            return std::unexpected(data.error());
        DebugTraceStore store(DebugTraceStore::standardMaxEntries, DebugTraceStore::standardMaxBytes,
            DebugTraceStore::standardMaxFieldBytes);
        for (const ReviewEvent &event : decodeLines(*data, nullptr))
            store.replay(event, startedAt);
        return store;
    }
};

SessionJournal::Environment SessionJournal::Environment::system()
{
    // fsync returning 0 is success; any other result becomes false.
    return Environment {SteadyClock::monotonic(), [](int fd) { return ::fsync(fd) == 0; }};
}

// The folder is the base, or the owner's root, followed by the session id in lower case; m_started
// anchors every observed time to the journal's creation.
SessionJournal::SessionJournal(
    const QUuid &owner, const CloudInterview &record, const std::optional<QString> &base, Environment environment)
    : m_directory(base.value_or(root(owner)) + u'/' + uuidLower(record.id))
    , m_session(record.id)
    , m_uptime(std::move(environment.uptime))
    , m_started(m_uptime->now())
    , m_state(std::make_shared<State>())
    , m_queue(std::make_unique<SerialWorkQueue>(
          BuildConfig::domainPrefix() + QStringLiteral(".session-journal"), QThread::LowPriority))
{
    m_state->directory = m_directory;
    m_state->syncToDisk = std::move(environment.syncToDisk);
    // Queued first, so setUp runs before any event the caller appends.
    m_queue->submit([state = m_state, record] { state->setUp(record); });
}

SessionJournal::~SessionJournal() = default;

void SessionJournal::append(double time, const QString &kind, const QString &title, const QString &body,
    const std::optional<QString> &requestID, const std::optional<QString> &groupID, std::optional<double> durationMs,
    std::optional<qint64> statusCode, const QUuid &eventID)
{
    // Measured on the caller's thread before queuing, so time spent waiting on the worker does not
    // shift it.
    const double observedMs = std::chrono::duration<double, std::milli>(m_uptime->now() - m_started).count();
    m_queue->submit(
        [state = m_state, time, kind, title, body, requestID, groupID, durationMs, statusCode, eventID, observedMs] {
            // Sequence 0 and the empty body are filled in by State::append, which sets the
            // sequence and splices in the redacted body.
            ReviewEvent event(0, time, kind, title, QString(), requestID, groupID);
            event.id = uuidUpper(eventID);
            state->append(std::move(event), body, observedMs, durationMs, statusCode);
        });
}

QCoro::Task<> SessionJournal::flush()
{
    // The result of the sync is discarded: a failure here is neither reported nor counted as
    // dropped.
    QFuture<void> done = submitWithResult(*m_queue, [state = m_state] {
        if (state->fd >= 0)
            (void)state->syncToDisk(state->fd);
    });
    co_await done;
}

QCoro::Task<> SessionJournal::finish(CloudInterview record)
{
    // Resumes after the marker is written or the chain has stopped; appends queued later find
    // closed set.
    QFuture<void> done
        = submitWithResult(*m_queue, [state = m_state, record = std::move(record)] { state->finish(record); });
    co_await done;
}

QCoro::Task<std::expected<DebugTraceStore, JournalError>> SessionJournal::debugSnapshot(QDateTime startedAt)
{
    auto done = submitWithResult(*m_queue, [state = m_state, startedAt] { return state->snapshot(startedAt); });
    co_return co_await done;
}

QCoro::Task<SessionJournal::Counters> SessionJournal::counters()
{
    // Read on the worker after every earlier job, so the counts include each event appended before
    // this call.
    auto done = submitWithResult(*m_queue, [state = m_state] {
        return Counters {state->sequence, state->bytes, state->dropped};
    });
    co_return co_await done;
}

QString SessionJournal::root(const QUuid &owner)
{
    return applicationDataRoot() + QStringLiteral("/accounts/") + uuidLower(owner)
        + QStringLiteral("/session-evidence");
}

void SessionJournal::deleteJournal(const QUuid &owner, const QUuid &session)
{
    // The folder name is the session id in lower case, matching how the constructor named it.
    removeEntry(root(owner) + u'/' + uuidLower(session));
}

std::expected<void, JournalError> SessionJournal::write(const QJsonValue &value, const QString &path)
{
    auto encoded = encodeJson(value);
    if (!encoded)
        return std::unexpected(JournalError {encoded.error().message});
    if (auto written = writePrivateFileAtomically(path, *encoded); !written)
        return std::unexpected(JournalError {written.error()});
    return {};
}

std::expected<void, JournalError> SessionJournal::markUploaded(const QString &directory)
{
    const QString path = directory + u'/' + uploadedFile;
    const auto failure = [&](int error) {
        return std::unexpected(JournalError {systemErrorText(QStringLiteral("Could not write %1").arg(path), error)});
    };
    struct stat info {
    };
    // lstat lets a symbolic link in place of the folder fail as ENOTDIR.
    if (::lstat(QFile::encodeName(directory).constData(), &info) != 0)
        return failure(errno);
    if (!S_ISDIR(info.st_mode))
        return failure(ENOTDIR);
    // The temporary file goes beside the marker: a folder removed meanwhile makes this
    // fail instead of bringing the folder back.
    const auto temporary = writeTemporaryBeside(path, "true", ".tmp-");
    if (!temporary)
        return failure(temporary.error());
    const QByteArray target = QFile::encodeName(path);
    // rename replaces any earlier marker in one step. Its errno is saved before unlink can
    // overwrite it, and the temporary file is removed so it does not stay behind.
    if (::rename(temporary->constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary->constData());
        return failure(error);
    }
    ::chmod(target.constData(), 0600);
    return {};
}

std::expected<SessionJournal::Pending, JournalError> SessionJournal::load(const QString &directory)
{
    // A missing or undecodable session.json fails the whole load, while bad event lines only add
    // to the unreadable count.
    auto recordData = readFile(directory + u'/' + sessionFile);
    if (!recordData)
        return std::unexpected(recordData.error());
    auto recordValue = parseJson(*recordData);
    auto decoded = recordValue ? CloudInterview::fromJson(*recordValue)
                               : JsonResult<CloudInterview>(std::unexpected(recordValue.error()));
    if (!decoded)
        return std::unexpected(JournalError {decoded.error().message});
    CloudInterview record = std::move(*decoded);

    auto eventsData = readFile(directory + u'/' + eventsFile);
    if (!eventsData)
        return std::unexpected(eventsData.error());
    qint64 unreadable = 0;
    QList<ReviewEvent> events = decodeLines(*eventsData, &unreadable);

    const auto finished = readFinished(directory + u'/' + finishedFile);
    // finish() writes the completed record before "finished.json": a record that carries
    // the session's analysis is already complete, even when the marker never followed.
    const bool complete = finished.has_value() || record.analysis.has_value();
    if (!complete) {
        // Interrupted: what was said and shown comes back from the events.
        QList<Transcript> transcripts;
        // Maps a transcript id to its place in the list: a later event with the same id replaces
        // the entry in place, so the latest version wins and keeps its first position.
        QHash<QString, qsizetype> positions;
        QSet<QUuid> cards;
        for (const PromptEntry &prompt : std::as_const(record.content.prompts))
            cards.insert(prompt.id);
        for (const ReviewEvent &event : events) {
            if (event.kind == kindTranscript) {
                auto value = parseJson(event.body.toUtf8());
                auto transcript
                    = value ? Transcript::fromJson(*value) : JsonResult<Transcript>(std::unexpected(value.error()));
                if (!transcript)
                    continue;
                if (const auto at = positions.constFind(transcript->id); at != positions.constEnd()) {
                    transcripts[*at] = std::move(*transcript);
                } else {
                    positions.insert(transcript->id, transcripts.size());
                    transcripts.append(std::move(*transcript));
                }
            } else if (event.kind == kindPrompt) {
                auto value = parseJson(event.body.toUtf8());
                auto prompt
                    = value ? PromptEntry::fromJson(*value) : JsonResult<PromptEntry>(std::unexpected(value.error()));
                // A card the record already holds is never added twice.
                if (prompt && !cards.contains(prompt->id)) {
                    cards.insert(prompt->id);
                    record.content.prompts.append(std::move(*prompt));
                }
            }
        }
        // The sort is stable, so transcripts with equal times stay in the order they were first
        // seen.
        std::stable_sort(transcripts.begin(), transcripts.end(),
            [](const Transcript &a, const Transcript &b) { return a.time < b.time; });
        record.content.conversation = std::move(transcripts);
        // The time of the last line written, or 0 for a journal with no events.
        record.last_event_seconds = events.isEmpty() ? 0 : events.last().time;
        // A journal with events but no conversation or cards is flagged as holding diagnostics
        // only.
        if (record.content.isEmpty() && !events.isEmpty())
            record.content.diagnosticOnly = true;
    }

    // The count in the file is bounded: a negative one is none, and the sum saturates.
    const qint64 finishedDropped = finished ? std::max<qint64>(finished->value(QStringLiteral("dropped"), 0), 0) : 0;
    qint64 dropped = 0;
    // Example: 3 unreadable lines and "dropped": 5 give 8; a "dropped" of -4 counts as 0.
    if (__builtin_add_overflow(unreadable, finishedDropped, &dropped))
        dropped = std::numeric_limits<qint64>::max();
    // Besides the id, the manifest takes the number of upload chunks, the event count, the dropped
    // total and whether the session was interrupted.
    const ReviewManifest manifest
        = ReviewManifest::make(record.id, chunked(events).size(), events.size(), dropped, !complete);
    return Pending {std::move(record), std::move(events), manifest, directory};
}

QList<SessionJournal::Pending> SessionJournal::pending(
    const QUuid &owner, const std::optional<QUuid> &excluding, const QSet<QUuid> &processed, const QDateTime &now)
{
    const QString folder = root(owner);
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QString excluded = excluding ? uuidLower(*excluding) : QString();
    QList<Pending> out;
    for (const QString &name : names) {
        // The excluded journal is skipped before the age check, so it is never removed here.
        if (excluding && name == excluded)
            continue;
        const QString path = folder + u'/' + name;
        // The age check comes before the processed and uploaded checks, so those folders are
        // removed too once older than 2,592,000 seconds (30 days); an entry with no readable date
        // is kept.
        if (const auto created = creationDate(path); created && created->secsTo(now) > retentionSeconds) {
            removeEntry(path);
            continue;
        }
        // A name that is not a UUID is never skipped as processed.
        if (const auto id = parseUuid(name); id && processed.contains(*id))
            continue;
        struct stat info {
        };
        // Any entry named "uploaded" counts as the marker, whatever it contains.
        if (::lstat(QFile::encodeName(path + u'/' + uploadedFile).constData(), &info) == 0)
            continue;
        // A folder that fails to load is left on disk and left out of the list.
        if (auto journal = load(path))
            out.append(std::move(*journal));
    }
    return out;
}

QList<QList<ReviewEvent>> SessionJournal::chunked(const QList<ReviewEvent> &events)
{
    QList<QList<ReviewEvent>> chunks;
    QList<ReviewEvent> current;
    qint64 total = 0;
    for (const ReviewEvent &event : events) {
        const auto encoded = encodeJson(event.toJson());
        // An event that does not encode counts as zero bytes but is still placed in a chunk.
        const qint64 size = encoded ? encoded->size() : 0;
        // A chunk is never empty, so an event larger than 2,500,000 bytes gets a chunk of its own.
        // Example: events of 1,000,000 bytes go two to a chunk, because a third would bring the
        // total to 3,000,000.
        if (!current.isEmpty() && (current.size() >= chunkMaxEvents || total + size > chunkMaxBytes)) {
            chunks.append(std::move(current));
            current = {};
            total = 0;
        }
        current.append(event);
        total += size;
    }
    if (!current.isEmpty())
        chunks.append(std::move(current));
    return chunks;
}

} // namespace brivane
